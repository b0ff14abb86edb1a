#pragma once
// The release feed ("latest.json"): the newest release and, per platform,
// the address of its artefact and the artefact's minisign signature.
//
//   {"version": "0.33.0", "notes": "...", "pub_date": "2026-01-02T03:04:05+00:00",
//    "platforms": {"linux-x86_64": {"url": "https://...", "signature": "<Base64 of the .minisig text>"}}}

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace keldra::net {

struct ReleaseArtefact {
  std::string url;        // https address of the artefact
  std::string signature;  // standard Base64 of the .minisig file's text
};

struct ReleaseFeed {
  std::string version;  // semantic version, a leading "v" allowed
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  std::map<std::string, ReleaseArtefact> platforms;  // by platform key, e.g. "linux-x86_64"
};

// This build's platform key: "linux-" + the processor ("x86_64", "aarch64").
std::string_view current_platform();

// Reads the document. Fails on text that is not JSON, a missing or non-text
// version, a missing platforms object, or a platform entry without text url
// and signature; unknown keys are ignored.
Result<ReleaseFeed> parse_release_feed(std::string_view json);

// The document for `feed`, pretty-printed; absent optional fields are left out.
std::string release_feed_json(const ReleaseFeed& feed);

// What a release's signed trusted comment says it is: the feed itself is
// not signed, so only these tie an artefact to a version and a platform.
struct ReleaseIdentity {
  std::string version;
  std::string platform;
};

// minisign's trusted comment with the identity added:
// "timestamp:<seconds>\tfile:<name>\tversion:<version>\tplatform:<platform>\thashed".
std::string release_trusted_comment(std::string_view file_name, int64_t unix_seconds,
                                    const ReleaseIdentity& identity);

// The version and platform fields of a trusted comment ("\t"-separated
// "key:value" fields); fails when either is missing.
Result<ReleaseIdentity> read_release_identity(std::string_view trusted_comment);

}  // namespace keldra::net

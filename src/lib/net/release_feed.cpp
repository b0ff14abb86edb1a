/*
 * Reads and writes the release feed's JSON. It also builds and reads the trusted comment that ties
 * a signed artefact to a version and a platform. parse_release_feed parses without exceptions and
 * checks the type of each required field. notes and pub_date are kept only when they are strings.
 * release_trusted_comment writes the "version:" and "platform:" fields that read_release_identity
 * looks for.
 */
#include "lib/net/release_feed.h"

#include <nlohmann/json.hpp>

namespace keldra::net {

using nlohmann::json;

std::string_view current_platform() {
#if defined(__x86_64__)
  // Chosen at compile time from the target's architecture macros. Any other target gets
  // "linux-unknown".
  return "linux-x86_64";
#elif defined(__aarch64__)
  return "linux-aarch64";
#else
  return "linux-unknown";
#endif
}

Result<ReleaseFeed> parse_release_feed(std::string_view text) {
  // With allow_exceptions false, bad text yields a discarded value instead of throwing, and the
  // next line reports it.
  const json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return Error{"the release feed is not a JSON object"};
  ReleaseFeed feed;
  const auto version = doc.find("version");
  if (version == doc.end() || !version->is_string()) return Error{"the release feed has no version"};
  feed.version = version->get<std::string>();
  // A present but non-string value, such as null, leaves the optional unset and does not fail the
  // feed.
  for (const char* key : {"notes", "pub_date"}) {
    const auto field = doc.find(key);
    if (field != doc.end() && field->is_string()) {
      (std::string_view(key) == "notes" ? feed.notes : feed.pub_date) = field->get<std::string>();
    }
  }
  const auto platforms = doc.find("platforms");
  if (platforms == doc.end() || !platforms->is_object()) return Error{"the release feed has no platforms"};
  // One bad entry fails the whole feed. Platform names are taken as they are and not compared with
  // current_platform.
  for (const auto& [name, entry] : platforms->items()) {
    if (!entry.is_object() || !entry.contains("url") || !entry["url"].is_string() ||
        !entry.contains("signature") || !entry["signature"].is_string()) {
      return Error{"the release feed's entry for " + name + " has no url or signature"};
    }
    feed.platforms[name] =
        ReleaseArtefact{entry["url"].get<std::string>(), entry["signature"].get<std::string>()};
  }
  return feed;
}

std::string release_feed_json(const ReleaseFeed& feed) {
  json doc = {{"version", feed.version}};
  if (feed.notes) doc["notes"] = *feed.notes;
  if (feed.pub_date) doc["pub_date"] = *feed.pub_date;
  json platforms = json::object();
  for (const auto& [name, artefact] : feed.platforms) {
    platforms[name] = {{"url", artefact.url}, {"signature", artefact.signature}};
  }
  doc["platforms"] = platforms;
  // Indented by two spaces. The replace handler substitutes invalid UTF-8 in the strings instead
  // of throwing while dumping.
  return doc.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

std::string release_trusted_comment(std::string_view file_name, int64_t unix_seconds,
                                    const ReleaseIdentity& identity) {
  // Fields are joined with tabs; neither the file name nor the identity values are checked for
  // tabs.
  return "timestamp:" + std::to_string(unix_seconds) + "\tfile:" + std::string(file_name) +
         "\tversion:" + identity.version + "\tplatform:" + identity.platform + "\thashed";
}

Result<ReleaseIdentity> read_release_identity(std::string_view comment) {
  std::optional<std::string> version, platform;
  // "timestamp:1\tfile:k\tversion:0.33.0\tplatform:linux-x86_64\thashed" gives version "0.33.0"
  // and platform "linux-x86_64". A repeated key keeps its last value. "version:" with nothing
  // after it still counts as present, with an empty value.
  while (true) {
    const size_t tab = comment.find('\t');
    const std::string_view field = comment.substr(0, tab);
    if (field.starts_with("version:")) version = std::string(field.substr(8));
    if (field.starts_with("platform:")) platform = std::string(field.substr(9));
    if (tab == std::string_view::npos) break;
    comment.remove_prefix(tab + 1);
  }
  if (!version || !platform) {
    return Error{"the update's signature names no release version and platform (trusted comment)"};
  }
  return ReleaseIdentity{*version, *platform};
}

}  // namespace keldra::net

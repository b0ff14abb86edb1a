#pragma once
// Self-update: read the signed release feed, and when it offers a strictly
// newer version, download the artefact, check its minisign signature against
// the built-in key and only then put it in place of the running program.
// Everything here blocks: run it off the event-loop thread.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "lib/net/http_client.h"
#include "lib/net/release_feed.h"

namespace keldra::net {

struct UpdaterSettings {
  std::string endpoint;         // the release feed; only https is fetched
  std::string pubkey;           // Base64 of the minisign public-key file
  std::string current_version;  // the running program's version
  std::string platform = std::string(current_platform());
  // The running program's own file, resolved at start (before an update can
  // replace it). Never taken from the feed.
  std::filesystem::path target;
  HttpOptions http;  // its time_limit and max_body_bytes are replaced by each operation's own
  uint64_t max_artefact_bytes = 512 * kMiB;
  std::chrono::milliseconds download_time_limit{3600000};
};

// The most a release feed may hold.
inline constexpr uint64_t kReleaseFeedMaxBytes = kMiB;

// A release newer than the running program, as check_for_update found it.
struct Update {
  std::string version;  // as the feed writes it
  std::string current_version;
  std::string date;  // the feed's pub_date, or ""
  std::string body;  // the feed's notes, or ""
  std::string url;
  std::string signature;  // Base64 of the .minisig text
};

inline constexpr std::chrono::milliseconds kCheckTimeLimit{30000};

// GETs the feed within `time_limit`. Answers the update when the feed's
// version is strictly newer than the current one, nothing when it is not.
// Fails with a text: a non-https address, a non-2xx status ("release feed
// returned 404 Not Found"), a malformed feed, "platform linux-x86_64 not
// found in the release feed", a version that is not semver, or the transfer.
Result<std::optional<Update>> check_for_update(const UpdaterSettings& settings,
                                               std::chrono::milliseconds time_limit = kCheckTimeLimit,
                                               const std::atomic<bool>* cancel = nullptr);

struct DownloadEvent {
  enum class Kind { kStarted, kProgress, kFinished };
  Kind kind = Kind::kStarted;
  std::optional<uint64_t> content_length;  // kStarted: the artefact's size, when known
  uint64_t chunk_length = 0;               // kProgress: bytes since the last report
};

// Downloads the artefact (https only, at most max_artefact_bytes, within
// download_time_limit) into a temporary file beside settings.target,
// reporting Started, Progress (pieces summed at most every 100 ms) and
// Finished; then verifies it (key id, prehashed signature, trusted comment
// signature) and the release it names (its signed version equals the feed's
// and is newer than the running one, its platform is settings.platform), and
// only then renames it over the target. Any failure removes the temporary
// file and leaves the target as it was.
Status download_and_install(const UpdaterSettings& settings, const Update& update,
                            const std::function<void(const DownloadEvent&)>& on_event,
                            const std::atomic<bool>* cancel = nullptr);

// A new file beside `target` that takes its place only when committed:
// written in pieces, then made executable (0755), synced and renamed over
// `target`. Dropped uncommitted, it is removed and `target` is untouched.
// Errors are the system's text.
class StagedFile {
 public:
  static Result<StagedFile> create(const std::filesystem::path& target);
  StagedFile(StagedFile&& other) noexcept;
  StagedFile& operator=(StagedFile&&) = delete;
  ~StagedFile();
  Status write(std::string_view piece);
  Status commit();

 private:
  StagedFile(std::filesystem::path target, std::string temp, int fd);
  std::filesystem::path target_;
  std::string temp_;
  int fd_ = -1;
  bool done_ = false;
};

// StagedFile with all of `contents`.
Status replace_file(const std::filesystem::path& target, std::string_view contents);

}  // namespace keldra::net

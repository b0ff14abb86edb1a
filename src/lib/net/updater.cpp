/*
 * Implements the self-update steps. check_for_update fetches and parses the release feed and
 * compares its version with the running one. download_and_install streams the artefact into a
 * StagedFile while feeding the same bytes to a minisign verifier. It then checks the signature and
 * the signed release identity before committing. StagedFile writes a hidden file beside the target
 * and renames it over the target only on commit; otherwise its destructor removes it, so early
 * returns leave the target untouched.
 */
#include "lib/net/updater.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "lib/config/minisign_key.h"
#include "lib/net/minisign.h"
#include "lib/net/reason_phrase.h"
#include "lib/net/semver.h"

namespace keldra::net {
namespace {

using Clock = std::chrono::steady_clock;

bool is_success(long status) { return status >= 200 && status <= 299; }

std::string status_words(long status) {
  const std::string_view phrase = reason_phrase(status);
  // The result is just the number when reason_phrase answers an empty text.
  return std::to_string(status) + (phrase.empty() ? "" : " " + std::string(phrase));
}

Error system_error(int err) { return Error{std::strerror(err)}; }

}  // namespace

Result<std::optional<Update>> check_for_update(const UpdaterSettings& settings,
                                               std::chrono::milliseconds time_limit,
                                               const std::atomic<bool>* cancel) {
  if (settings.endpoint.empty()) return Error{"no release feed is configured"};
  HttpOptions http = settings.http;
  // A copy, so the caller's settings keep their own limits; the feed's body is capped at
  // kReleaseFeedMaxBytes.
  http.time_limit = time_limit;
  http.max_body_bytes = kReleaseFeedMaxBytes;
  Result<HttpResponse> response = http_get(settings.endpoint, admit_https, http, cancel);
  if (!response) return Error{response.error()};
  if (!is_success(response->head.status)) {
    return Error{"release feed returned " + status_words(response->head.status)};
  }
  Result<ReleaseFeed> feed = parse_release_feed(response->body);
  if (!feed) return Error{feed.error()};
  const auto artefact = feed->platforms.find(settings.platform);
  if (artefact == feed->platforms.end()) {
    return Error{"platform " + settings.platform + " not found in the release feed"};
  }
  const std::optional<SemanticVersion> offered = parse_semantic_version(feed->version);
  if (!offered)
    return Error{"the release feed's version \"" + feed->version + "\" is not a semantic version"};
  const std::optional<SemanticVersion> running = parse_semantic_version(settings.current_version);
  if (!running)
    return Error{"the program's version \"" + settings.current_version + "\" is not a semantic version"};
  // An equal or older release answers an empty optional, not an error; since precedence ignores
  // build metadata, a feed version 1.2.0+b against a running 1.2.0 is no update.
  if (compare_versions(*offered, *running) <= 0) return std::optional<Update>();
  return std::optional<Update>(Update{feed->version, settings.current_version, feed->pub_date.value_or(""),
                                      feed->notes.value_or(""), artefact->second.url,
                                      artefact->second.signature});
}

namespace {

// The signed trusted comment must name exactly the offered release, newer
// than the running one, for this machine: else an old signed artefact (or
// another platform's) could be replayed under a new version number.
Status check_release_identity(const UpdaterSettings& settings, const Update& update,
                              const MinisignSignature& signature) {
  Result<ReleaseIdentity> signed_as = read_release_identity(signature.trusted_comment);
  if (!signed_as) return Error{signed_as.error()};
  const std::optional<SemanticVersion> signed_version = parse_semantic_version(signed_as->version);
  const std::optional<SemanticVersion> offered = parse_semantic_version(update.version);
  const std::optional<SemanticVersion> running = parse_semantic_version(settings.current_version);
  // Equality is by precedence, so build metadata is ignored: a signature for 1.2.0+x matches a
  // feed version 1.2.0.
  if (!signed_version || !offered || compare_versions(*signed_version, *offered) != 0) {
    return Error{"the update is signed as version " + signed_as->version + ", not " + update.version};
  }
  // An unparsable running version also fails here, since no newer-than relation can be shown.
  if (!running || compare_versions(*signed_version, *running) <= 0) {
    return Error{"the signed version " + signed_as->version + " is not newer than the running " +
                 settings.current_version};
  }
  if (signed_as->platform != settings.platform) {
    return Error{"the update is signed for " + signed_as->platform + ", not " + settings.platform};
  }
  return {};
}

}  // namespace

Status download_and_install(const UpdaterSettings& settings, const Update& update,
                            const std::function<void(const DownloadEvent&)>& on_event,
                            const std::atomic<bool>* cancel) {
  // The key and signature are decoded and checked before any file is created, so these failures
  // leave nothing on disk.
  Result<config::MinisignPublicKey> key = config::decode_minisign_public_key(settings.pubkey);
  if (!key) return Error{"the updater's public key is not valid: " + key.error()};
  Result<std::string> signature_text = config::decode_base64(update.signature);
  if (!signature_text) return Error{"the update's signature is not valid Base64"};
  Result<MinisignSignature> signature = parse_minisign_signature(*signature_text);
  if (!signature) return Error{signature.error()};
  // The legacy form signs the whole file, which would have to be held in memory.
  if (!signature->prehashed) return Error{"the update's signature is not prehashed (minisign \"ED\")"};

  // From here, every early return drops staged, and its destructor removes the temporary file.
  Result<StagedFile> staged = StagedFile::create(settings.target);
  if (!staged) return Error{staged.error()};
  MinisignVerifier verifier(*signature);
  long refused_status = 0;
  std::optional<std::string> write_failure;
  uint64_t unreported = 0;
  Clock::time_point last_report = Clock::now();
  // Progress is coalesced: bytes accumulate in unreported and are reported at most every 100 ms;
  // the call after the transfer flushes the rest, and nothing is sent for zero.
  const auto report = [&] {
    if (unreported == 0) return;
    on_event(DownloadEvent{DownloadEvent::Kind::kProgress, std::nullopt, unreported});
    unreported = 0;
    last_report = Clock::now();
  };
  StreamHandlers handlers;
  handlers.on_head = [&](const HttpHead& head) {
    if (!is_success(head.status)) {
      // Returning false stops the transfer; the status is kept so that the error can name it.
      refused_status = head.status;
      return false;
    }
    on_event(DownloadEvent{DownloadEvent::Kind::kStarted, head.content_length, 0});
    return true;
  };
  handlers.on_chunk = [&](std::string_view chunk) {
    // The verifier sees exactly the bytes written to disk, in the same order, so the file checked
    // is the file installed.
    verifier.update(chunk);
    if (Status written = staged->write(chunk); !written) {
      write_failure = written.error();
      return false;
    }
    unreported += chunk.size();
    if (Clock::now() - last_report >= std::chrono::milliseconds(100)) report();
    return true;
  };
  HttpOptions http = settings.http;
  http.time_limit = settings.download_time_limit;
  http.max_body_bytes = settings.max_artefact_bytes;
  Result<HttpHead> head = http_get_stream(update.url, admit_https, http, handlers, cancel);
  // These are checked before head's own error, so the message names the real cause (the refused
  // status or the disk failure) rather than the aborted transfer.
  if (refused_status) return Error{"release artefact returned " + status_words(refused_status)};
  if (write_failure) return Error{*write_failure};
  if (!head) return Error{head.error()};
  report();
  // kFinished marks the end of the download and is sent before verification, which may still fail.
  on_event(DownloadEvent{DownloadEvent::Kind::kFinished, std::nullopt, 0});

  // The commit comes only after both the signature and the signed identity pass.
  if (Status verified = verifier.finish(*key); !verified) return verified;
  if (Status identity = check_release_identity(settings, update, *signature); !identity) return identity;
  return staged->commit();
}

Result<StagedFile> StagedFile::create(const std::filesystem::path& target) {
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
  // The temporary file sits in the target's folder, so the rename stays within one file system. A
  // target "app" with no parent gives "./.app.update-" plus six characters that mkostemp fills in,
  // opened close-on-exec.
  std::string temp = (folder / ("." + target.filename().string() + ".update-XXXXXX")).string();
  const int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return system_error(errno);
  return StagedFile(target, std::move(temp), fd);
}

StagedFile::StagedFile(std::filesystem::path target, std::string temp, int fd)
    : target_(std::move(target)), temp_(std::move(temp)), fd_(fd) {}

StagedFile::StagedFile(StagedFile&& other) noexcept
    : target_(std::move(other.target_)), temp_(std::move(other.temp_)), fd_(other.fd_), done_(other.done_) {
  // The moved-from object then neither closes the descriptor nor removes the file.
  other.fd_ = -1;
  other.done_ = true;
}

StagedFile::~StagedFile() {
  if (fd_ >= 0) close(fd_);
  // An uncommitted file is removed; after a commit done_ is set and the renamed file stays.
  if (!done_) unlink(temp_.c_str());
}

Status StagedFile::write(std::string_view piece) {
  while (!piece.empty()) {
    const ssize_t n = ::write(fd_, piece.data(), piece.size());
    // Interrupted writes are retried, and short writes loop until the whole piece is out.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return system_error(errno);
    piece.remove_prefix(static_cast<size_t>(n));
  }
  return {};
}

Status StagedFile::commit() {
  // Mode and contents reach the disk before the rename, so the target never names a partly written
  // file.
  if (fchmod(fd_, 0755) != 0 || fsync(fd_) != 0) return system_error(errno);
  // fd_ is cleared before close, so the destructor never closes the descriptor a second time, even
  // when close fails.
  const int fd = std::exchange(fd_, -1);
  if (close(fd) != 0) return system_error(errno);
  // If the rename fails, done_ stays false and the destructor removes the temporary file.
  if (rename(temp_.c_str(), target_.c_str()) != 0) return system_error(errno);
  done_ = true;
  // Make the rename itself durable; the update is in place either way.
  const std::filesystem::path folder = target_.has_parent_path() ? target_.parent_path() : ".";
  if (const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return {};
}

Status replace_file(const std::filesystem::path& target, std::string_view contents) {
  // Uses the same staging as a download: write everything, then commit; on failure the temporary
  // file is removed.
  Result<StagedFile> staged = StagedFile::create(target);
  if (!staged) return Error{staged.error()};
  if (Status written = staged->write(contents); !written) return written;
  return staged->commit();
}

}  // namespace keldra::net

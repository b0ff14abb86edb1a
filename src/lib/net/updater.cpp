#include "lib/net/updater.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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
  return std::to_string(status) + (phrase.empty() ? "" : " " + std::string(phrase));
}

Error system_error(int err) { return Error{std::strerror(err)}; }

}  // namespace

Result<std::optional<Update>> check_for_update(const UpdaterSettings& settings,
                                               std::chrono::milliseconds time_limit,
                                               const std::atomic<bool>* cancel) {
  if (settings.endpoint.empty()) return Error{"no release feed is configured"};
  HttpOptions http = settings.http;
  http.time_limit = time_limit;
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
  if (compare_versions(*offered, *running) <= 0) return std::optional<Update>();
  return std::optional<Update>(Update{feed->version, settings.current_version, feed->pub_date.value_or(""),
                                      feed->notes.value_or(""), artefact->second.url,
                                      artefact->second.signature});
}

Status download_and_install(const UpdaterSettings& settings, const Update& update,
                            const std::function<void(const DownloadEvent&)>& on_event,
                            const std::atomic<bool>* cancel) {
  Result<config::MinisignPublicKey> key = config::decode_minisign_public_key(settings.pubkey);
  if (!key) return Error{"the updater's public key is not valid: " + key.error()};
  Result<std::string> signature_text = config::decode_base64(update.signature);
  if (!signature_text) return Error{"the update's signature is not valid Base64"};
  Result<MinisignSignature> signature = parse_minisign_signature(*signature_text);
  if (!signature) return Error{signature.error()};

  MinisignVerifier verifier(*signature);
  std::string artefact;
  long refused_status = 0;
  uint64_t unreported = 0;
  Clock::time_point last_report = Clock::now();
  const auto report = [&] {
    if (unreported == 0) return;
    on_event(DownloadEvent{DownloadEvent::Kind::kProgress, std::nullopt, unreported});
    unreported = 0;
    last_report = Clock::now();
  };
  StreamHandlers handlers;
  handlers.on_head = [&](const HttpHead& head) {
    if (!is_success(head.status)) {
      refused_status = head.status;
      return false;
    }
    on_event(DownloadEvent{DownloadEvent::Kind::kStarted, head.content_length, 0});
    return true;
  };
  handlers.on_chunk = [&](std::string_view chunk) {
    verifier.update(chunk);
    artefact += chunk;
    unreported += chunk.size();
    if (Clock::now() - last_report >= std::chrono::milliseconds(100)) report();
    return true;
  };
  HttpOptions http = settings.http;
  http.time_limit.reset();
  Result<HttpHead> head = http_get_stream(update.url, admit_https, http, handlers, cancel);
  if (refused_status) return Error{"release artefact returned " + status_words(refused_status)};
  if (!head) return Error{head.error()};
  report();
  on_event(DownloadEvent{DownloadEvent::Kind::kFinished, std::nullopt, 0});

  if (Status verified = verifier.finish(*key); !verified) return verified;
  return replace_file(settings.target, artefact);
}

Status replace_file(const std::filesystem::path& target, std::string_view contents) {
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
  std::string temp = (folder / ("." + target.filename().string() + ".update-XXXXXX")).string();
  const int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return system_error(errno);
  const auto fail = [&](int err, bool open) {
    if (open) close(fd);
    unlink(temp.c_str());
    return system_error(err);
  };
  for (size_t done = 0; done < contents.size();) {
    const ssize_t n = write(fd, contents.data() + done, contents.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(errno, true);
    done += static_cast<size_t>(n);
  }
  if (fchmod(fd, 0755) != 0 || fsync(fd) != 0) return fail(errno, true);
  if (close(fd) != 0) return fail(errno, false);
  if (rename(temp.c_str(), target.c_str()) != 0) return fail(errno, false);
  // Make the rename itself durable; the update is in place either way.
  if (const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return {};
}

}  // namespace keldra::net

/*
 * Keeps one primary process per user through an exclusive flock on a lock file and a Unix stream
 * socket beside it. acquire either takes the lock and binds the socket, making this the primary,
 * or finds the lock held and returns an instance holding neither. A secondary then calls
 * hand_over_to_primary, which sends its arguments and working folder as one JSON line and waits
 * for "ok". The primary calls accept_one whenever its listening socket is readable: it checks the
 * peer's user, reads and parses the line, then answers. release, also run by the destructor,
 * undoes all of this.
 */
#include "lib/platform/single_instance.h"

#include "lib/platform/data_folder.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <nlohmann/json.hpp>

namespace keldra::platform {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The cap on a hand-over message. Reading stops there, so a longer message arrives cut short and
// then fails to parse.
constexpr std::size_t kMaxMessage = 64 * 1024;

// Must run before anything else that can change errno.
std::string os_error(const std::string& what) { return what + ": " + std::strerror(errno); }

bool is_private_folder(const fs::path& folder) {
  // lstat rather than stat, so a symlink to a folder is refused. The owner must be this user, and
  // all group and other bits must be clear.
  struct stat st{};
  return lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() &&
         (st.st_mode & 077) == 0;
}

fs::path absolute_env(const char* name) {
  const char* v = std::getenv(name);
  // A relative or empty value is treated as unset.
  return v && v[0] == '/' ? fs::path(v) : fs::path();
}

Result<sockaddr_un> socket_address(const fs::path& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // sun_path must hold the path plus its terminating zero, so a path exactly its size is refused
  // too.
  if (path.native().size() >= sizeof(addr.sun_path))
    return Error{"The single-instance socket path is too long: " + path.string()};
  std::memcpy(addr.sun_path, path.c_str(), path.native().size() + 1);
  return addr;
}

int remaining_ms(Clock::time_point until) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
  // Clamped at zero, so a passed deadline makes poll return at once instead of treating a negative
  // value as an endless wait.
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Reads until end of stream, a newline, `limit` bytes or the deadline.
std::optional<std::string> read_message(int fd, Clock::time_point until) {
  std::string data;
  char buf[4096];
  while (data.size() < kMaxMessage) {
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, remaining_ms(until));
    // A poll timeout or error ends with nothing, so a peer that stalls before a newline yields no
    // message.
    if (ready <= 0) return std::nullopt;
    const ssize_t n = read(fd, buf, std::min(sizeof buf, kMaxMessage - data.size()));
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    // End of stream closes the message, so a sender that shuts its write side without a newline
    // still delivers what it sent.
    if (n <= 0) break;
    data.append(buf, static_cast<std::size_t>(n));
    if (data.find('\n') != std::string::npos) break;
  }
  return data;
}

bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that would end
    // the process.
    const ssize_t n = send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Every element of args must be a string, or the whole message is refused. cwd is optional and
// left empty when missing or not a string.
std::optional<HandOver> parse_hand_over(const std::string& text) {
  const auto json = nlohmann::json::parse(text, nullptr, false);
  if (!json.is_object() || !json.contains("args") || !json["args"].is_array()) return std::nullopt;
  HandOver h;
  for (const auto& a : json["args"]) {
    if (!a.is_string()) return std::nullopt;
    h.args.push_back(a.get<std::string>());
  }
  if (json.contains("cwd") && json["cwd"].is_string()) h.cwd = json["cwd"].get<std::string>();
  return h;
}

}  // namespace

Result<fs::path> private_runtime_folder(std::string_view app_id) {
  // XDG_RUNTIME_DIR is used only when it is absolute and private. Otherwise the per-app cache
  // folder is made and then checked again, so an existing folder with wider rights or another
  // owner is refused.
  if (fs::path runtime = absolute_env("XDG_RUNTIME_DIR"); !runtime.empty() && is_private_folder(runtime))
    return runtime;
  Result<fs::path> folder = cache_folder(app_id);
  if (!folder) return Error{"No private runtime folder: " + folder.error()};
  if (Status made = make_private_folder(*folder); !made) return Error{made.error()};
  if (!is_private_folder(*folder)) return Error{"Not a private folder: " + folder->string()};
  return *folder;
}

InstanceLock::~InstanceLock() { release(); }

Result<std::unique_ptr<InstanceLock>> InstanceLock::acquire(const fs::path& folder,
                                                            std::string_view app_id) {
  std::unique_ptr<InstanceLock> lock(new InstanceLock);
  const fs::path lock_path = folder / (std::string(app_id) + ".lock");
  // O_NOFOLLOW refuses a symlink at the lock path. O_CLOEXEC keeps child processes from inheriting
  // the descriptor and with it the lock.
  const int fd = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return Error{os_error(lock_path.string())};
  // Non-blocking, so a lock held elsewhere fails at once with EWOULDBLOCK instead of waiting.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const bool held = errno == EWOULDBLOCK;
    // The error text is built before close, which may change errno.
    const std::string error = os_error(lock_path.string());
    close(fd);
    if (held) return lock;  // another instance runs: we are the second start
    return Error{error};
  }
  lock->lock_fd_ = fd;

  lock->socket_path_ = folder / (std::string(app_id) + ".sock");
  auto addr = socket_address(lock->socket_path_);
  // On this and the later error returns, lock is destroyed and its destructor closes what was
  // opened and releases the flock.
  if (!addr) return Error{addr.error()};
  // Non-blocking, so accept_one returns at once when no connection is waiting.
  const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (s < 0) return Error{os_error("socket")};
  lock->listen_fd_ = s;
  unlink(lock->socket_path_.c_str());  // left by a primary that died; we hold the lock now
  if (bind(s, reinterpret_cast<const sockaddr*>(&*addr), sizeof(sockaddr_un)) != 0)
    return Error{os_error(lock->socket_path_.string())};
  // Limits the socket itself to its owner, on top of the folder's own rights.
  chmod(lock->socket_path_.c_str(), 0600);
  // A backlog of 8 lets several starts queue while the main loop gets to them.
  if (listen(s, 8) != 0) return Error{os_error("listen")};
  return lock;
}

std::optional<HandOver> InstanceLock::accept_one(std::chrono::milliseconds deadline) {
  if (listen_fd_ < 0) return std::nullopt;
  // A failed accept, including none pending, gives nothing. read_message waits on the client with
  // poll.
  const int client = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (client < 0) return std::nullopt;
  std::optional<HandOver> result;
  ucred peer{};
  socklen_t len = sizeof peer;
  // SO_PEERCRED gives the connecting process's uid. A connection from another user is closed
  // unread, so its sender gets no reply.
  if (getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &len) == 0 && peer.uid == getuid()) {
    if (auto text = read_message(client, Clock::now() + deadline)) {
      result = parse_hand_over(*text);
      // Only a parsed message is answered, so the sender learns whether it was understood.
      if (result) write_all(client, "ok\n");
    }
  }
  close(client);
  return result;
}

void InstanceLock::release() {
  // Each descriptor is reset to -1 after closing, so a second call, such as the destructor after
  // an explicit release, does nothing. Only the holder of the listening socket removes the socket
  // file.
  if (listen_fd_ >= 0) {
    close(listen_fd_);
    listen_fd_ = -1;
    unlink(socket_path_.c_str());
  }
  if (lock_fd_ >= 0) {
    close(lock_fd_);  // closing the only descriptor releases the flock
    lock_fd_ = -1;
  }
}

bool hand_over_to_primary(const fs::path& folder, std::string_view app_id, const HandOver& h,
                          std::chrono::milliseconds deadline) {
  const auto until = Clock::now() + deadline;
  auto addr = socket_address(folder / (std::string(app_id) + ".sock"));
  if (!addr) return false;
  // Invalid UTF-8 in an argument is replaced instead of throwing. The newline marks the end for
  // read_message.
  const std::string message =
      nlohmann::json{{"args", h.args}, {"cwd", h.cwd}}.dump(-1, ' ', false,
                                                             nlohmann::json::error_handler_t::replace) +
      "\n";
  // Each attempt uses a new socket. With no primary listening, connect fails and the loop retries
  // every 50 ms until the deadline.
  while (Clock::now() < until) {
    const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return false;
    if (connect(s, reinterpret_cast<const sockaddr*>(&*addr), sizeof(sockaddr_un)) == 0) {
      const bool sent = write_all(s, message);
      // Shutting the write side gives the primary end of stream as well as the newline.
      shutdown(s, SHUT_WR);
      const auto reply = sent ? read_message(s, until) : std::nullopt;
      close(s);
      // The first successful connect settles the result: a refused or silent primary is not
      // retried.
      return reply && reply->rfind("ok", 0) == 0;
    }
    close(s);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the primary may be starting
  }
  return false;
}

}  // namespace keldra::platform

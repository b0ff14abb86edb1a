#pragma once
// One running instance per user: a lock file held for the life of the primary
// process and a local socket through which a second start hands over its
// arguments. Both live in a folder only the user can reach.

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace keldra::platform {

struct HandOver {
  std::vector<std::string> args;
  std::string cwd;
};

// $XDG_RUNTIME_DIR when it is a folder owned by us with no access for others,
// else $XDG_CACHE_HOME/<app_id> (~/.cache/<app_id>), created with mode 0700
// and checked the same way. An error text when neither can be had.
Result<std::filesystem::path> private_runtime_folder(std::string_view app_id);

class InstanceLock {
 public:
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // Takes "<app_id>.lock" in `folder`. The primary also listens on
  // "<app_id>.sock"; a secondary holds nothing. Errors name what failed.
  static Result<std::unique_ptr<InstanceLock>> acquire(const std::filesystem::path& folder,
                                                       std::string_view app_id);

  bool primary() const { return lock_fd_ >= 0; }
  // The listening socket of the primary (for the main loop to watch), or -1.
  int listen_fd() const { return listen_fd_; }

  // Accepts one pending connection: a peer of another user is refused, the
  // message is read up to 64 KiB until `deadline`, then answered "ok".
  // Nothing when there was no valid hand-over.
  std::optional<HandOver> accept_one(std::chrono::milliseconds deadline);

  // Closes the socket, removes its file and releases the lock, so that a new
  // process started now becomes the primary.
  void release();

 private:
  InstanceLock() = default;
  int lock_fd_ = -1;
  int listen_fd_ = -1;
  std::filesystem::path socket_path_;
};

// The second start's side: connects (retrying while the primary is still
// starting) and sends `hand_over`. True when the primary answered in time.
bool hand_over_to_primary(const std::filesystem::path& folder, std::string_view app_id,
                          const HandOver& hand_over, std::chrono::milliseconds deadline);

}  // namespace keldra::platform

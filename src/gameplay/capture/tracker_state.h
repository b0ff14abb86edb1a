#pragma once
// The tracker's live state, shared by the tracker thread, the tracker commands
// and the query jobs. One mutex, held only to copy fields in or out.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace keldra {

struct TrackerFields {
  std::optional<std::int64_t> current_session_id;
  std::optional<std::filesystem::path> log_path;
  std::optional<std::string> last_event_at;
  std::optional<std::string> last_error;
  std::uint64_t indexed_sessions = 0;
  std::uint64_t queued_backups = 0;
  bool monitoring = false;
  bool indexing = false;
  bool rescan_requested = false;
};

class TrackerState {
 public:
  TrackerState() = default;
  explicit TrackerState(TrackerFields initial) : fields_(std::move(initial)) {}

  // Runs fn(TrackerFields&) under the lock and gives true; gives false without
  // running it when the lock is broken. A throw out of fn breaks the lock for
  // the rest of the process (and is passed on), as a thread that died holding
  // it would.
  template <class Fn>
  bool update(Fn&& fn) {
    std::lock_guard lock(mu_);
    if (broken_) return false;
    try {
      fn(fields_);
    } catch (...) {
      broken_ = true;
      throw;
    }
    return true;
  }

  // Copy of every field, or nothing when the lock is broken.
  std::optional<TrackerFields> read() const {
    std::lock_guard lock(mu_);
    if (broken_) return std::nullopt;
    return fields_;
  }

  // Copy of one value computed under the lock, or nothing when broken.
  template <class Fn>
  auto read(Fn&& fn) const -> std::optional<decltype(fn(std::declval<const TrackerFields&>()))> {
    std::lock_guard lock(mu_);
    if (broken_) return std::nullopt;
    return fn(fields_);
  }

  bool broken() const {
    std::lock_guard lock(mu_);
    return broken_;
  }

 private:
  mutable std::mutex mu_;
  TrackerFields fields_;
  bool broken_ = false;
};

using TrackerHandle = std::shared_ptr<TrackerState>;

}  // namespace keldra

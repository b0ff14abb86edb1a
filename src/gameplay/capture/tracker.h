#pragma once
// The tracker: one background thread that follows the active Game.log,
// imports its archived logs one per pass and tells the page about new data.

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string_view>

#include "base/folder_watch.h"
#include "gameplay/capture/gameplay_state.h"
#include "gameplay/capture/live_ingest.h"
#include "gameplay/store/sqlite.h"

namespace keldra {

inline constexpr std::string_view kLogNotFound =
    "Star Citizen Game.log was not found. Use Auto-detect or enter the LIVE/PTU folder path.";

// One pass at a time, with the thread's own state (archived queue, previous
// active log, rescan and emit times). `now` is the monotonic clock.
class Tracker {
 public:
  using Clock = std::chrono::steady_clock;
  Tracker(std::shared_ptr<const AppHandle> app, GameplayState state,
          std::function<Clock::time_point()> now = Clock::now);

  // Runs one pass; gives the sleep before the next (1 s, or 100 ms while
  // archived logs wait or the search index is being filled in).
  std::chrono::milliseconds pass();

  std::size_t queued() const { return archived_queue_.size(); }

 private:
  bool may_emit(Clock::time_point now) const;
  void emit(std::uint64_t count, Clock::time_point now);
  // One batch of the search index's filling; true while more remains.
  bool fill_search_index_batch();

  std::shared_ptr<const AppHandle> app_;
  GameplayState state_;
  std::function<Clock::time_point()> now_;
  std::deque<std::filesystem::path> archived_queue_;
  LiveOwner live_owner_;
  // The search index's own connection, kept from pass to pass with the
  // statement that reads the database's version, and the version at which
  // the index last caught up: a pass after which nothing was committed
  // prepares and reads nothing more.
  std::optional<Connection> index_db_;
  std::optional<Statement> data_version_;
  std::optional<std::int64_t> caught_up_at_;
  // What the install folders held at the last search: a pass without a log
  // looks only at what changed.
  FolderWatch discovery_;
  std::optional<std::filesystem::path> previous_log_path_;
  std::optional<Clock::time_point> last_rescan_;  // none: expired
  std::optional<Clock::time_point> last_emit_;    // none: expired
};

// Passes for ever (or until `stop`, which only tests request). Nothing thrown
// inside leaves the thread: a fault ends this thread only.
void tracker_loop(std::shared_ptr<const AppHandle> app, GameplayState state,
                  std::stop_token stop = {});

// Starts tracker_loop on a detached thread; a failure to start it ends the
// program (exit code 101).
void start_tracker_thread(std::shared_ptr<const AppHandle> app, const GameplayState& state);

}  // namespace keldra

#include "gameplay/capture/tracker.h"

#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "gameplay/capture/archive_import.h"
#include "gameplay/capture/game_log_discovery.h"
#include "gameplay/capture/live_ingest.h"
#include "gameplay/store/search_index.h"

namespace keldra {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// last_error = text, unless the tracker lock is broken.
void set_last_error(const GameplayState& state, std::string text) {
  state.tracker->update([&](TrackerFields& f) { f.last_error = std::move(text); });
}

}  // namespace

Tracker::Tracker(std::shared_ptr<const AppHandle> app, GameplayState state,
                 std::function<Clock::time_point()> now)
    : app_(std::move(app)), state_(std::move(state)), now_(std::move(now)) {}

namespace {

bool same_log(const std::optional<fs::path>& a, const std::optional<fs::path>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || *a == *b;  // component by component; letter case counts
}

bool metadata_readable(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::status(path, ec)) && !ec;
}

bool elapsed(Tracker::Clock::time_point now, const std::optional<Tracker::Clock::time_point>& since,
             std::chrono::seconds at_least) {
  return !since || std::chrono::duration_cast<std::chrono::seconds>(now - *since) >= at_least;
}

}  // namespace

bool Tracker::may_emit(Clock::time_point now) const { return elapsed(now, last_emit_, 3s); }

void Tracker::emit(std::uint64_t count, Clock::time_point now) {
  app_->emit("gameplay-updated", std::to_string(count));
  last_emit_ = now;
}

bool Tracker::fill_search_index_batch() {
  if (!index_db_) {
    auto db = open_connection(state_.db_path);
    if (!db) return false;
    // A failure (a busy database, say) is tried again next pass; until then a
    // search scans the events not in the index, which gives the same rows. So
    // the batch never waits for another writer.
    sqlite3_busy_timeout(db->get(), 0);
    auto version = db->prepare("PRAGMA data_version");
    if (!version) return false;
    index_db_.emplace(std::move(*db));
    data_version_.emplace(std::move(*version));
    caught_up_at_.reset();
  }
  // The version moves with every commit of another connection (ingestion,
  // an import, a command): while it stands, the index that had caught up
  // still holds every event.
  auto row = data_version_->step();
  const std::optional<std::int64_t> version =
      row && *row ? std::optional<std::int64_t>(data_version_->int64(0)) : std::nullopt;
  (void)data_version_->reset();
  if (version && version == caught_up_at_) return false;
  auto more = fill_search_index(*index_db_);
  if (!more) {
    data_version_.reset();  // before the connection it belongs to
    index_db_.reset();
    return false;
  }
  if (!*more) caught_up_at_ = version;
  return *more;
}

std::chrono::milliseconds Tracker::pass() {
  TrackerState& tracker = *state_.tracker;

  // The active log: the configured one while it exists, else discovery.
  std::optional<fs::path> active = tracker.read([](const TrackerFields& f) { return f.log_path; })
                                       .value_or(std::nullopt);
  if (!active || !metadata_readable(*active))
    active = discover_game_log(app_->game_install_roots(discovery_), discovery_);

  // A change of the active log starts over.
  if (!same_log(active, previous_log_path_)) {
    archived_queue_.clear();
    last_rescan_.reset();
    live_owner_.seen.reset();
    previous_log_path_ = active;
    tracker.update([&](TrackerFields& f) {
      f.log_path = active;
      f.current_session_id.reset();
      f.monitoring = active.has_value();
      f.last_error.reset();
    });
  }

  // A rescan request is taken once.
  bool rescan = false;
  tracker.update([&](TrackerFields& f) { rescan = std::exchange(f.rescan_requested, false); });

  // Nothing to follow.
  if (!active) {
    tracker.update([](TrackerFields& f) {
      f.monitoring = false;
      f.last_error = std::string(kLogNotFound);
    });
    return fill_search_index_batch() ? 100ms : 1000ms;
  }

  // The live log.
  auto live = process_live_log(state_, *active, &live_owner_);
  if (!live) {
    set_last_error(state_, live.error());
  } else if (*live > 0) {
    refresh_session_count(state_);
    if (const auto now = now_(); may_emit(now)) emit(*live, now);
  }

  // The archived queue, rebuilt on request or every 60 s while empty.
  if (rescan || (archived_queue_.empty() && elapsed(now_(), last_rescan_, 60s))) {
    archived_queue_ = pending_backups(state_, list_backups(*active));
    last_rescan_ = now_();
    const std::uint64_t queued = archived_queue_.size();
    tracker.update([&](TrackerFields& f) {
      f.queued_backups = queued;
      f.indexing = queued > 0;
    });
  }

  // One archived log per pass.
  if (!archived_queue_.empty()) {
    const fs::path next = std::move(archived_queue_.front());
    archived_queue_.pop_front();
    auto imported = import_archived_log(state_, next);
    if (!imported) {
      set_last_error(state_, imported.error());
    } else {
      const std::uint64_t remaining = archived_queue_.size();
      tracker.update([&](TrackerFields& f) {
        f.queued_backups = remaining;
        f.indexing = remaining > 0;
      });
      if (*imported) {
        refresh_session_count(state_);
        if (const auto now = now_(); may_emit(now) || archived_queue_.empty()) emit(0, now);
      }
    }
  }

  // Events not yet in the search index, one batch per pass: those just
  // stored, and those of a database from before the index.
  const bool filling = fill_search_index_batch();

  // Quicker while archived logs or unindexed events wait.
  return archived_queue_.empty() && !filling ? 1000ms : 100ms;
}

void tracker_loop(std::shared_ptr<const AppHandle> app, GameplayState state, std::stop_token stop) {
  try {
    Tracker tracker(std::move(app), std::move(state));
    while (!stop.stop_requested()) {
      const auto pause = tracker.pass();
      // Sleep in small steps only when someone may ask us to stop.
      if (!stop.stop_possible()) {
        std::this_thread::sleep_for(pause);
        continue;
      }
      for (auto slept = 0ms; slept < pause && !stop.stop_requested(); slept += 20ms)
        std::this_thread::sleep_for(20ms);
    }
  } catch (...) {
    // A fault ends the tracker thread only; the program goes on without capture.
  }
}

void start_tracker_thread(std::shared_ptr<const AppHandle> app, const GameplayState& state) {
  try {
    std::thread(tracker_loop, std::move(app), state, std::stop_token{}).detach();
  } catch (const std::system_error& e) {
    std::fprintf(stderr, "failed to start the tracker thread: %s\n", e.what());
    std::fflush(stderr);
    std::_Exit(101);
  }
}

}  // namespace keldra

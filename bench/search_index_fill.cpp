/*
 * Runs the tracker's own passes on a database file until the search index is complete or `enough`
 * accepts it, while a second thread saves the log path setting every quarter second and times each
 * save. The pass loop and the writer each fill their own SearchIndexFill, so no field is shared
 * while both run. The writer's counts are copied into the result only after its jthread is stopped
 * and joined at the end of the inner block.
 */
#include "search_index_fill.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>

#include <sys/resource.h>

#include "gameplay/capture/tracker.h"
#include "gameplay/store/database.h"

namespace keldra::bench {
namespace {

using Clock = std::chrono::steady_clock;

// No game log anywhere: each pass is discovery finding nothing, then a batch.
struct NoGame : AppHandle {
  Result<std::filesystem::path> data_folder() const override { return Error{"not used"}; }
};

// Sums user and system time of the calling thread only, so it measures the passes' thread and
// never the writer's.
double thread_cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Writes the setting every quarter second until stopped, timing each write.
void write_settings(const std::filesystem::path& db_path, std::stop_token stop,
                    SearchIndexFill& fill) {
  std::mutex mutex;
  std::condition_variable_any wake;
  std::unique_lock lock(mutex);
  for (;;) {
    // The predicate never holds, so the wait ends only on the 250 ms timeout or a stop request;
    // the check below tells the two apart.
    wake.wait_for(lock, stop, std::chrono::milliseconds(250), [] { return false; });
    if (stop.stop_requested()) return;
    const auto start = Clock::now();
    // Alternates between two paths by the parity of the write count (0, 1, 0, ...), so consecutive
    // saves store different values.
    const auto path = std::filesystem::path("/games") / std::to_string(fill.writes % 2) / "Game.log";
    const bool saved = save_log_path_setting(db_path, path).ok();
    fill.longest_write_wait_ms = std::max(fill.longest_write_wait_ms, ms_since(start));
    ++fill.writes;
    fill.failed_writes += !saved;
  }
}

}  // namespace

Result<SearchIndexFill> fill_as_the_tracker_does(
    const std::filesystem::path& db_path,
    const std::function<bool(const SearchIndexReach&)>& enough) {
  auto db = open_connection(db_path);
  TRY(db);
  SearchIndexFill fill, writer;
  Tracker tracker(std::make_shared<NoGame>(), {db_path, std::make_shared<TrackerState>()});
  const auto start = Clock::now();
  const double cpu_start = thread_cpu_seconds();
  {
    // The jthread's destructor at the closing brace requests stop and joins, so the writer's
    // figures are final before they are read below.
    std::jthread writing([&](std::stop_token stop) { write_settings(db_path, stop, writer); });
    // The first pause is zero so the first pass runs at once; each later sleep is the pause the
    // previous pass returned.
    for (std::chrono::milliseconds pause{0};;) {
      auto reach = search_index_reach(*db);
      TRY(reach);
      if (!*reach || (*reach)->complete() || (enough && enough(**reach))) break;
      std::this_thread::sleep_for(pause);
      const auto pass_start = Clock::now();
      pause = tracker.pass();
      fill.pass_seconds += ms_since(pass_start) / 1000;
      ++fill.passes;
    }
  }
  fill.cpu_seconds = thread_cpu_seconds() - cpu_start;
  fill.seconds = ms_since(start) / 1000;
  fill.writes = writer.writes;
  fill.failed_writes = writer.failed_writes;
  fill.longest_write_wait_ms = writer.longest_write_wait_ms;
  return fill;
}

// IF EXISTS on each statement lets this run on a database holding none or only some of these
// objects.
Status drop_search_index(Connection& db) {
  return db.exec(
      "DROP TRIGGER IF EXISTS game_events_search_delete; "
      "DROP TRIGGER IF EXISTS game_events_search_update; "
      "DROP TABLE IF EXISTS game_events_search; DROP TABLE IF EXISTS game_events_search_state;");
}

}  // namespace keldra::bench

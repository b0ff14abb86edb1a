// ingest --follow: the tracker thread follows a log in a temporary Wine prefix
// while a writer appends lines at a given rate. Reports the delay from a
// line's write to its commit and the CPU time of a pass that finds nothing new.

#include "ingest_follow.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "gameplay/capture/tracker.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Hands the tracker the temporary Program Files folder as its only install root; data_folder
// answers with an error, since nothing here asks for it.
class BenchApp : public keldra::AppHandle {
 public:
  explicit BenchApp(fs::path root) : root_(std::move(root)) {}
  keldra::Result<fs::path> data_folder() const override { return keldra::Error{"not used"}; }
  std::vector<fs::path> game_install_roots(keldra::FolderWatch&) const override { return {root_}; }

 private:
  fs::path root_;
};

// Each line carries its number n after "bench-line-"; committed() reads that number back from the
// stored summaries to tell how far the tracker has got.
std::string line(std::size_t n) {
  return "<2025-07-11T19:35:21.950Z> [Notice] <BenchEvent> bench-line-" + std::to_string(n) +
         " Location[Stanton] price[100]\n";
}

// The highest line number committed so far, or -1.
long long committed(const fs::path& db_path) {
  auto db = keldra::open_connection(db_path);
  if (!db) return -1;
  // "bench-line-" is 11 characters, so the number starts at position 12 and runs up to the first
  // space: for "bench-line-42 Location…" instr gives 14 and the length 14 - 12 = 2 yields 42.
  auto stmt = db->prepare(
      "SELECT MAX(CAST(substr(summary, 12, instr(summary, ' ') - 12) AS INTEGER)) FROM game_events "
      "WHERE summary LIKE 'bench-line-%'");
  if (!stmt) return -1;
  auto row = stmt->step();
  // MAX over no matching rows is NULL, which also gives -1.
  return row && *row && !stmt->is_null(0) ? stmt->int64(0) : -1;
}

double thread_cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  // Nearest-rank index round(p·(n-1)): with 20 delays and p = 0.95, 0.95·19 + 0.5 = 18.55
  // truncates to index 18.
  return v[std::min(v.size() - 1, static_cast<std::size_t>(p * (v.size() - 1) + 0.5))];
}

}  // namespace

int run_follow(const fs::path& folder, double rate, double seconds) {
  const fs::path root = folder / "prefix" / "drive_c" / "Program Files";
  const fs::path log = root / "Roberts Space Industries" / "StarCitizen" / "LIVE" / "Game.log";
  fs::create_directories(log.parent_path());
  std::ofstream(log) << line(0);
  const fs::path db_path = folder / keldra::kDatabaseFileName;
  {
    auto db = keldra::open_connection(db_path);
    if (!db || !keldra::run_schema(*db)) return 1;
  }
  const keldra::GameplayState state{db_path, std::make_shared<keldra::TrackerState>()};
  auto app = std::make_shared<BenchApp>(root);

  // The count is truncated, e.g. 20 lines a second for 10 seconds gives 200; both vectors get one
  // extra slot so an index equals a line number, and slot 0 stays unused.
  const std::size_t total = static_cast<std::size_t>(rate * seconds);
  std::vector<Clock::time_point> written(total + 1), seen(total + 1);
  {
    std::jthread tracker([&](std::stop_token stop) { keldra::tracker_loop(app, state, stop); });
    std::jthread writer([&] {
      std::ofstream out(log, std::ios::app);
      const auto start = Clock::now();
      for (std::size_t i = 1; i <= total; ++i) {
        // An absolute schedule from start, so a late write does not push the later ones back.
        std::this_thread::sleep_until(start + std::chrono::duration<double>(i / rate));
        out << line(i) << std::flush;
        written[i] = Clock::now();
      }
    });
    long long done = 0;
    const auto give_up = Clock::now() + std::chrono::duration<double>(seconds + 10);
    // Lines found by one poll all get that poll's time, so each delay includes up to 5 ms of
    // polling plus the query.
    while (done < static_cast<long long>(total) && Clock::now() < give_up) {
      std::this_thread::sleep_for(5ms);
      const long long now_done = committed(db_path);
      for (long long i = done + 1; i <= now_done; ++i) seen[i] = Clock::now();
      done = std::max(done, now_done);
    }
  }  // stops the tracker thread

  // The jthreads were destroyed in reverse order: the writer was joined first, then the tracker
  // was asked to stop and joined. Only after that are written and seen read here.
  std::vector<double> delays;
  for (std::size_t i = 1; i <= total; ++i)
    if (seen[i] != Clock::time_point{}) delays.push_back(std::chrono::duration<double>(seen[i] - written[i]).count());

  // A pass that finds nothing new, on this thread so its CPU time can be read.
  keldra::Tracker idle(app, state);
  // One untimed pass first; the 200 timed passes are then averaged per pass.
  idle.pass();
  const int passes = 200;
  const double cpu_start = thread_cpu_seconds();
  for (int i = 0; i < passes; ++i) idle.pass();
  const double idle_cpu = (thread_cpu_seconds() - cpu_start) / passes;

  nlohmann::json out{
      {"mode", "follow"},
      {"linesPerSecond", rate},
      {"linesWritten", total},
      {"linesCommitted", delays.size()},
      {"delayMedianSeconds", percentile(delays, 0.5)},
      {"delayP95Seconds", percentile(delays, 0.95)},
      {"idlePassCpuMilliseconds", idle_cpu * 1000},
  };
  std::printf("%s\n", out.dump().c_str());
  // Exits 0 only when every written line was committed.
  return delays.size() == total ? 0 : 1;
}

// A tracker killed at any moment while it follows a growing log, or while it
// adds the archived copy of a followed launch to that session, loses nothing
// and stores nothing twice: after the kill, one more pass leaves exactly what
// a single clean pass over the finished log stores.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>

#include "gameplay/capture/archive_import.h"
#include "gameplay/capture/ingest_test_util.h"
#include "gameplay/capture/live_ingest.h"

namespace keldra {
namespace {

namespace fs = std::filesystem;
using testing::texts;

constexpr int kRuns = 5;
constexpr int kFixtureCopies = 15;  // about 1.5 MB of log

// Every event in order; times from the line itself (lines without a timestamp
// get the current time, which differs between runs).
const char* kEvents =
    "SELECT CASE WHEN raw_sanitized LIKE '<%' THEN occurred_at ELSE '' END || '|' || severity || "
    "'|' || category || '|' || event_type || '|' || title || '|' || summary || '|' || "
    "details_json || '|' || raw_sanitized FROM game_events ORDER BY id";
const char* kCounters =
    "SELECT last_offset || ' ' || line_count || ' ' || event_count FROM game_sessions";

// The child: appends the log piece by piece, as the game would, with a pass
// after each piece. Never returns.
[[noreturn]] void follow_growing_log(const fs::path& db_path, const fs::path& log,
                                     const std::string& content, unsigned seed) {
  const GameplayState state{db_path, std::make_shared<TrackerState>()};
  std::mt19937 rng(seed);
  std::uniform_int_distribution<std::size_t> piece(1, 64 * 1024);
  const int fd = ::open(log.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  for (std::size_t written = 0; written < content.size();) {
    const std::size_t n = std::min(piece(rng), content.size() - written);
    if (::write(fd, content.data() + written, n) != static_cast<ssize_t>(n)) _exit(3);
    written += n;
    (void)process_live_log(state, log);
  }
  _exit(0);
}

// Runs `child` (which never returns) in a child process and kills it after
// `delay`; counts in `killed` a kill that came before the child finished.
template <class Child>
void kill_after(std::chrono::microseconds delay, int& killed, Child child) {
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) child();
  std::this_thread::sleep_for(delay);
  ::kill(pid, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  if (WIFSIGNALED(status)) ++killed;
  else ASSERT_EQ(WEXITSTATUS(status), 0);
}

// The child: imports the archived copy of a launch followed live. Never returns.
[[noreturn]] void import_copy(const fs::path& db_path, const fs::path& copy) {
  const GameplayState state{db_path, std::make_shared<TrackerState>()};
  (void)import_archived_log(state, copy);
  _exit(0);
}

// What one clean pass over the whole log stores, and how long it takes.
struct CleanPass {
  std::string content;
  std::vector<std::string> events, counters;
  std::chrono::steady_clock::duration time{};
};

CleanPass clean_pass(const fs::path& folder) {
  CleanPass clean;
  const std::string fixture = testing::read_file(KELDRA_FIXTURES_DIR "/live-4.2-wine.log");
  EXPECT_FALSE(fixture.empty());
  for (int i = 0; i < kFixtureCopies; ++i) clean.content += fixture;
  const GameplayState state = testing::make_store(folder);
  testing::write_file(folder / "LIVE" / "Game.log", clean.content);
  const auto start = std::chrono::steady_clock::now();
  auto stored = process_live_log(state, folder / "LIVE" / "Game.log");
  clean.time = std::chrono::steady_clock::now() - start;
  EXPECT_OK(stored);
  clean.events = texts(state.db_path, kEvents);
  clean.counters = texts(state.db_path, kCounters);
  EXPECT_EQ(clean.events.size(), stored.ok() ? *stored : 0);
  return clean;
}

TEST(CrashRecovery, AKilledTrackerLosesNothingAndStoresNothingTwice) {
  testing::TempDir dir;
  const CleanPass clean = clean_pass(dir.path() / "clean");
  ASSERT_FALSE(clean.events.empty());
  const std::string& content = clean.content;
  const auto clean_time = clean.time;
  const auto& expected_events = clean.events;
  const auto& expected_counters = clean.counters;

  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  // The child needs somewhat longer than one clean pass: it commits once per piece.
  const auto span = std::chrono::duration_cast<std::chrono::microseconds>(clean_time * 3);
  std::uniform_int_distribution<std::int64_t> delay_us(0, span.count());
  int killed_midway = 0;
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const fs::path folder = dir.path() / ("run" + std::to_string(run));
    const GameplayState state = testing::make_store(folder);
    const fs::path log = folder / "LIVE" / "Game.log";
    testing::write_file(log, "");

    const unsigned child_seed = rng();
    ASSERT_NO_FATAL_FAILURE(
        kill_after(std::chrono::microseconds(delay_us(rng)), killed_midway,
                   [&] { follow_growing_log(state.db_path, log, content, child_seed); }));

    // The game finishes its log; the restarted tracker makes one pass.
    const std::string partial = testing::read_file(log);
    ASSERT_EQ(partial, content.substr(0, partial.size()));
    testing::append_file(log, content.substr(partial.size()));
    const GameplayState restarted{state.db_path, std::make_shared<TrackerState>()};
    auto pass = process_live_log(restarted, log);
    ASSERT_OK(pass);

    EXPECT_EQ(texts(state.db_path, kCounters), expected_counters);
    const auto events = texts(state.db_path, kEvents);
    ASSERT_EQ(events.size(), expected_events.size());
    EXPECT_TRUE(events == expected_events);
  }
  RecordProperty("killed_midway", killed_midway);
}

// The game moved the log into logbackups with a tail the tracker had not read;
// the tracker is killed while it adds that tail to the followed session.
TEST(CrashRecovery, AKilledLinkedImportLosesNothingAndStoresNothingTwice) {
  testing::TempDir dir;
  const CleanPass clean = clean_pass(dir.path() / "clean");
  ASSERT_FALSE(clean.events.empty());
  const std::size_t read_live = clean.content.size() / 3;  // may end inside a line

  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  const auto span = std::chrono::duration_cast<std::chrono::microseconds>(clean.time * 2);
  std::uniform_int_distribution<std::int64_t> delay_us(0, span.count());
  int killed_midway = 0;
  std::int64_t linked_before_restart = 0;
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const fs::path folder = dir.path() / ("run" + std::to_string(run));
    const GameplayState state = testing::make_store(folder);
    const fs::path live = folder / "LIVE" / "Game.log";
    testing::write_file(live, clean.content.substr(0, read_live));
    auto followed = process_live_log(state, live);
    ASSERT_OK(followed);
    const fs::path copy = folder / "LIVE" / "logbackups" / "Game Build(9906550) 11 Jul 25.log";
    fs::create_directories(copy.parent_path());
    fs::rename(live, copy);
    testing::append_file(copy, clean.content.substr(read_live));
    testing::write_file(live, "<2025-07-12T08:00:00.000Z> [Notice] <Ev> next launch\n");

    ASSERT_NO_FATAL_FAILURE(kill_after(std::chrono::microseconds(delay_us(rng)), killed_midway,
                                       [&] { import_copy(state.db_path, copy); }));
    linked_before_restart += testing::number(state.db_path, "SELECT COUNT(*) FROM game_log_links");

    // The restarted tracker imports whatever is still pending.
    const GameplayState restarted{state.db_path, std::make_shared<TrackerState>()};
    for (const fs::path& pending : pending_backups(restarted, list_backups(live))) {
      auto imported = import_archived_log(restarted, pending);
      ASSERT_OK(imported);
    }
    EXPECT_TRUE(pending_backups(restarted, list_backups(live)).empty());
    EXPECT_EQ(texts(state.db_path, kCounters), clean.counters);  // one session, read to the end
    const auto events = texts(state.db_path, kEvents);
    ASSERT_EQ(events.size(), clean.events.size());
    EXPECT_TRUE(events == clean.events);
  }
  RecordProperty("killed_midway", killed_midway);
  RecordProperty("linked_before_restart", static_cast<int>(linked_before_restart));
}

}  // namespace
}  // namespace keldra

// A tracker killed at any moment while it follows a growing log loses nothing
// and stores nothing twice: after the kill, one more pass over the finished log
// leaves exactly what a single clean pass stores.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>

#include "gameplay/ingest_test_util.h"
#include "gameplay/live_ingest.h"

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

TEST(CrashRecovery, AKilledTrackerLosesNothingAndStoresNothingTwice) {
  std::string content;
  const std::string fixture = testing::read_file(KELDRA_FIXTURES_DIR "/live-4.2-wine.log");
  ASSERT_FALSE(fixture.empty());
  for (int i = 0; i < kFixtureCopies; ++i) content += fixture;

  testing::TempDir dir;
  const GameplayState clean = testing::make_store(dir.path() / "clean");
  testing::write_file(dir.path() / "clean" / "LIVE" / "Game.log", content);
  const auto clean_start = std::chrono::steady_clock::now();
  auto stored = process_live_log(clean, dir.path() / "clean" / "LIVE" / "Game.log");
  const auto clean_time = std::chrono::steady_clock::now() - clean_start;
  ASSERT_TRUE(stored.ok()) << stored.error();
  const auto expected_events = texts(clean.db_path, kEvents);
  const auto expected_counters = texts(clean.db_path, kCounters);
  ASSERT_EQ(expected_events.size(), *stored);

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

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) follow_growing_log(state.db_path, log, content, rng());
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(rng)));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    if (WIFSIGNALED(status)) ++killed_midway;
    else ASSERT_EQ(WEXITSTATUS(status), 0);

    // The game finishes its log; the restarted tracker makes one pass.
    const std::string partial = testing::read_file(log);
    ASSERT_EQ(partial, content.substr(0, partial.size()));
    testing::append_file(log, content.substr(partial.size()));
    const GameplayState restarted{state.db_path, std::make_shared<TrackerState>()};
    auto pass = process_live_log(restarted, log);
    ASSERT_TRUE(pass.ok()) << pass.error();

    EXPECT_EQ(texts(state.db_path, kCounters), expected_counters);
    const auto events = texts(state.db_path, kEvents);
    ASSERT_EQ(events.size(), expected_events.size());
    EXPECT_TRUE(events == expected_events);
  }
  RecordProperty("killed_midway", killed_midway);
}

}  // namespace
}  // namespace keldra

// Another writer holds the database longer than the 5,000 ms busy timeout: the
// pass fails with the database's own text and the next pass stores everything.
// The test waits out the timeout once (about 5 s).

#include <gtest/gtest.h>

#include <chrono>

#include "gameplay/capture/ingest_test_util.h"
#include "gameplay/capture/live_ingest.h"

namespace keldra {
namespace {

using testing::texts;

TEST(LockedDatabase, APassFailsWithTheDatabaseTextAndLosesNothing) {
  testing::TempDir dir;
  const GameplayState state = testing::make_store(dir.path());
  const auto log = dir.path() / "LIVE" / "Game.log";
  const std::string a = testing::event_line("T1", "Ev", "a") + "\n";
  testing::write_file(log, a);
  ASSERT_TRUE(process_live_log(state, log).ok());
  testing::append_file(log, testing::event_line("T2", "Ev", "b") + "\n" +
                                testing::event_line("T3", "Ev", "c") + "\n");

  auto writer = open_connection(state.db_path);
  ASSERT_TRUE(writer.ok());
  ASSERT_TRUE(writer->exec("BEGIN IMMEDIATE").ok());
  const auto start = std::chrono::steady_clock::now();
  auto pass = process_live_log(state, log);
  const auto waited = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(pass.ok());
  EXPECT_EQ(pass.error(), "database is locked");
  EXPECT_GE(waited, std::chrono::milliseconds(4500)) << "the busy timeout was not waited out";
  const char* kCounters = "SELECT last_offset || ' ' || line_count || ' ' || event_count FROM game_sessions";
  EXPECT_EQ(texts(state.db_path, kCounters), std::vector<std::string>{std::to_string(a.size()) + " 1 1"});
  ASSERT_TRUE(writer->exec("COMMIT").ok());

  pass = process_live_log(state, log);
  ASSERT_OK(pass);
  EXPECT_EQ(*pass, 2u);
  EXPECT_EQ(texts(state.db_path, "SELECT summary FROM game_events ORDER BY id"),
            (std::vector<std::string>{"a", "b", "c"}));
}

}  // namespace
}  // namespace keldra

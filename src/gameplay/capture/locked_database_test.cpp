// Another writer holds the database longer than the 5,000 ms busy timeout: the
// pass fails with the database's own text and the next pass stores everything.
// The test waits out the timeout once (about 5 s). And the tracker's own index
// work never holds the database that long.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string_view>
#include <thread>

#include "gameplay/capture/ingest_test_util.h"
#include "gameplay/capture/live_ingest.h"
#include "gameplay/capture/tracker.h"
#include "gameplay/store/search_index.h"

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

// Tells when a connection of this process adds its first event to the search
// index after taking the write lock: the tracker is then inside a batch.
struct BatchWatch {
  static inline std::mutex mutex;
  static inline std::condition_variable changed;
  static inline bool in_batch = false;
  static inline thread_local bool locked = false;

  static int on_trace(unsigned, void*, void* stmt, void*) {
    const std::string_view sql = sqlite3_sql(static_cast<sqlite3_stmt*>(stmt));
    if (sql.starts_with("BEGIN IMMEDIATE")) {
      locked = true;
    } else if (locked && sql.starts_with("INSERT OR REPLACE INTO game_events_search")) {
      locked = false;
      std::lock_guard lock(mutex);
      in_batch = true;
      changed.notify_all();
    }
    return 0;
  }
  static int on_open(sqlite3* db, const char**, const void*) {
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, on_trace, nullptr);
    return SQLITE_OK;
  }
  BatchWatch() { sqlite3_auto_extension(reinterpret_cast<void (*)()>(on_open)); }
  ~BatchWatch() { sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(on_open)); }
  // Waits a little for the next batch; false when none came.
  bool next_batch() {
    std::unique_lock lock(mutex);
    const bool came = changed.wait_for(lock, std::chrono::milliseconds(50), [] { return in_batch; });
    in_batch = false;
    return came;
  }
};

// A history from before the search index, which the tracker fills in while a
// path command writes its setting (on the window's thread, in the program):
// each write starts while a batch holds the lock. However slow the machine, a
// batch gives the lock back long before the writer's busy timeout.
TEST(LockedDatabase, ASettingWriteDuringTheIndexRefillNeverFails) {
  struct NoGame : AppHandle {
    Result<std::filesystem::path> data_folder() const override { return Error{"not used"}; }
  };
  testing::TempDir dir;
  const GameplayState state = testing::make_store(dir.path());
  {
    auto db = open_connection(state.db_path);
    ASSERT_OK(db);
    // more events than the tracker once took in one batch
    ASSERT_TRUE(db->exec(R"sql(
DROP TRIGGER game_events_search_delete; DROP TRIGGER game_events_search_update;
DROP TABLE game_events_search; DROP TABLE game_events_search_state;
INSERT INTO game_sessions (source_key, source_path, source_name, channel, started_at, created_at)
VALUES ('live:x', 'x', 'Game.log', 'LIVE', '2025-07-11T19:35:21.950Z', '2025-07-11T19:35:21Z');
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30000)
INSERT INTO game_events (session_id, occurred_at, severity, category, event_type, title,
  summary, details_json, raw_sanitized)
SELECT 1, printf('2025-07-11T19:%02d:%02d.000Z', i / 60 % 60, i % 60), 'info', 'Other',
  'notice', 'Event ' || i, printf('Quantum travel %d to Port Tressler, %x', i, i * 7919),
  printf('{"note":"%d"}', i),
  printf('<2025-07-11T19:35:21.950Z> [Notice] <Ev%d> line %d of the log, %x', i % 97, i, i * 31)
FROM n;
)sql")
                    .ok());
    ASSERT_TRUE(run_schema(*db).ok());  // the next launch
  }
  auto filled = [&] {
    auto db = open_connection(state.db_path);
    if (!db) return false;
    auto reach = search_index_reach(*db);
    return reach && *reach && (*reach)->complete();
  };
  ASSERT_FALSE(filled());

  BatchWatch watch;
  int writes = 0;
  {
    std::jthread tracker([&](std::stop_token stop) {
      tracker_loop(std::make_shared<NoGame>(), state, stop);
    });
    // A busy machine paces the fill slower, not wrongly: only a patience
    // without a new batch fails.
    auto last_batch = std::chrono::steady_clock::now();
    while (!filled()) {
      if (!watch.next_batch()) {
        ASSERT_LT(std::chrono::steady_clock::now() - last_batch, testing::kPatience)
            << "the tracker made no batch of the search index within the tests' patience (" << writes
            << " setting writes made)";
        continue;
      }
      last_batch = std::chrono::steady_clock::now();
      const auto path = dir.path() / ("Game" + std::to_string(++writes) + ".log");
      auto saved = save_log_path_setting(state.db_path, path);
      ASSERT_TRUE(saved.ok()) << "write " << writes << ": " << saved.error();
    }
  }
  EXPECT_GE(writes, 1);
  EXPECT_EQ(testing::number(state.db_path, "SELECT COUNT(*) FROM game_events_search"), 30000);
  EXPECT_EQ(read_log_path_setting(state.db_path),
            dir.path() / ("Game" + std::to_string(writes) + ".log"));
}

}  // namespace
}  // namespace keldra

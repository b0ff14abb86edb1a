/*
 * Tests that ingest_lines stores a pass whole or not at all, and that end_session never dates a
 * session's end before its start or any stored event. Each test makes a fresh store in a temporary
 * folder, writes or grows a log, runs the live tracker (process_live_log), the archive import or
 * ingest_lines directly, and reads the stored rows back with texts or number. Failures are forced
 * with SQLite triggers that RAISE(ABORT). The tests then check that counters and events are as
 * before, that the database's message comes back as the error, and that a pass after DROP TRIGGER
 * resumes from the old offset.
 */
#include "gameplay/capture/ingest.h"

#include <gtest/gtest.h>

#include "gameplay/capture/archive_import.h"
#include "gameplay/capture/ingest_test_util.h"
#include "gameplay/capture/live_ingest.h"

namespace keldra {
namespace {

using testing::texts;
using testing::TempDir;

// One event line with its newline; its `text` becomes the event's summary, as the kSummaries
// checks below show.
std::string line(std::string_view stamp, std::string_view text) {
  return testing::event_line(stamp, "Ev", text) + "\n";
}

// One row per session, "last_offset line_count event_count ended_at", with "open" while ended_at
// is NULL.
const char* kCounters =
    "SELECT last_offset || ' ' || line_count || ' ' || event_count || ' ' || "
    "COALESCE(ended_at, 'open') FROM game_sessions";
const char* kSummaries = "SELECT summary FROM game_events ORDER BY id";

// Covers two points of failure: an insert in the middle of the new lines (at "c", after "b" went
// in) and the counter update that runs after every insert.
TEST(IngestLines, AFailureAfterBeginStoresNothingOfTheCall) {
  struct Case {
    const char* name;
    const char* trigger;
    const char* error;
  };
  const Case cases[] = {
      {"an event insert fails",
       "CREATE TRIGGER refuse BEFORE INSERT ON game_events WHEN NEW.summary = 'c' "
       "BEGIN SELECT RAISE(ABORT, 'refused c'); END",
       "refused c"},
      {"the counter update fails",
       "CREATE TRIGGER refuse BEFORE UPDATE OF last_offset ON game_sessions "
       "BEGIN SELECT RAISE(ABORT, 'refused counters'); END",
       "refused counters"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const GameplayState state = testing::make_store(dir.path());
    const auto log = dir.path() / "LIVE" / "Game.log";
    const std::string a = line("T1", "a");
    testing::write_file(log, a);
    ASSERT_TRUE(process_live_log(state, log).ok());
    // After one pass over line a: the offset is a's byte length, 1 line, 1 event, and the session
    // is still open.
    const std::string before = std::to_string(a.size()) + " 1 1 open";
    ASSERT_EQ(texts(state.db_path, kCounters), std::vector<std::string>{before});

    testing::append_file(log, line("T2", "b") + line("T3", "c") + line("T4", "d"));
    auto db = open_connection(state.db_path);
    ASSERT_TRUE(db.ok());
    ASSERT_TRUE(db->exec(c.trigger).ok());
    // Session 1 is the only row, made by the first pass in this fresh database. Offset a.size()
    // starts right after line a, as the tracker would.
    auto failed = ingest_lines(*db, log, 1, a.size());
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), c.error);
    // A nonzero autocommit flag means no transaction is open, so the failed call did not leave its
    // BEGIN DEFERRED behind.
    EXPECT_TRUE(sqlite3_get_autocommit(db->get())) << "the transaction was left open";
    EXPECT_EQ(texts(state.db_path, kSummaries), std::vector<std::string>{"a"});
    EXPECT_EQ(texts(state.db_path, kCounters), std::vector<std::string>{before});

    // Through the tracker's call the same: its error text, and the next pass
    // starts again at the old offset.
    auto pass = process_live_log(state, log);
    ASSERT_FALSE(pass.ok());
    EXPECT_EQ(pass.error(), c.error);
    EXPECT_EQ(texts(state.db_path, kCounters), std::vector<std::string>{before});
    ASSERT_TRUE(db->exec("DROP TRIGGER refuse").ok());
    // With the trigger gone, the pass starts again at a.size() and stores b, c and d: 3 events.
    pass = process_live_log(state, log);
    ASSERT_OK(pass);
    EXPECT_EQ(*pass, 3u);
    EXPECT_EQ(texts(state.db_path, kSummaries), (std::vector<std::string>{"a", "b", "c", "d"}));
  }
}

// A pass far longer than what the reader classifies ahead of the writer.
TEST(IngestLines, ALongPassStoresEveryEventOnceOrNothing) {
  TempDir dir;
  const GameplayState state = testing::make_store(dir.path());
  const auto log = dir.path() / "LIVE" / "Game.log";
  std::string text;
  // 30000 lines, each summary its own index. The trigger refuses summary "20000", the 20001st
  // event, deep into the pass, so all 20000 earlier inserts must roll back.
  for (int i = 0; i < 30000; ++i) text += line("T" + std::to_string(i), std::to_string(i));
  testing::write_file(log, text);
  {
    auto db = open_connection(state.db_path);
    ASSERT_TRUE(db->exec("CREATE TRIGGER refuse BEFORE INSERT ON game_events "
                         "WHEN NEW.summary = '20000' BEGIN SELECT RAISE(ABORT, 'refused'); END")
                    .ok());
  }
  auto pass = process_live_log(state, log);
  ASSERT_FALSE(pass.ok());
  EXPECT_EQ(pass.error(), "refused");
  EXPECT_EQ(testing::number(state.db_path, "SELECT COUNT(*) FROM game_events"), 0);

  ASSERT_TRUE(open_connection(state.db_path)->exec("DROP TRIGGER refuse").ok());
  pass = process_live_log(state, log);
  ASSERT_OK(pass);
  EXPECT_EQ(*pass, 30000u);
  EXPECT_EQ(texts(state.db_path, kCounters),
            std::vector<std::string>{std::to_string(text.size()) + " 30000 30000 open"});
  // Summary equal to id minus the smallest id means summaries 0 to 29999 were stored in id order,
  // with none missing or repeated.
  EXPECT_EQ(testing::number(state.db_path,
                            "SELECT COUNT(*) FROM game_events "
                            "WHERE CAST(summary AS INTEGER) <> id - (SELECT MIN(id) FROM game_events)"),
            0)
      << "every line's event, in the order of the file";
}

TEST(IngestLines, AFailedEndKeepsTheEventsAndLeavesTheSessionOpen) {
  TempDir dir;
  const GameplayState state = testing::make_store(dir.path());
  const auto log = dir.path() / "LIVE" / "Game.log";
  {
    auto db = open_connection(state.db_path);
    ASSERT_TRUE(db->exec("CREATE TRIGGER refuse BEFORE UPDATE OF ended_at ON game_sessions "
                         "BEGIN SELECT RAISE(ABORT, 'refused end'); END")
                    .ok());
  }
  // The SystemQuit line marks the session's end. ingest_lines commits both events, then
  // end_session fails on the ended_at trigger, so the events stay stored.
  testing::write_file(log, line("T1", "a") + testing::event_line("T2", "SystemQuit") + "\n");
  auto pass = process_live_log(state, log);
  ASSERT_FALSE(pass.ok());
  EXPECT_EQ(pass.error(), "refused end");
  EXPECT_EQ(texts(state.db_path, kSummaries).size(), 2u);
  // The end marker was consumed: later passes find nothing new.
  pass = process_live_log(state, log);
  ASSERT_TRUE(pass.ok());
  // The offset already passed the quit line, so nothing is read again and end_session is not
  // retried: ended_at stays NULL.
  EXPECT_EQ(*pass, 0u);
  EXPECT_EQ(texts(state.db_path, "SELECT COALESCE(ended_at, 'open') FROM game_sessions"),
            std::vector<std::string>{"open"});
}

TEST(IngestLines, GivesTheErrorOfAFileThatCannotBeRead) {
  TempDir dir;
  const GameplayState state = testing::make_store(dir.path());
  auto db = open_connection(state.db_path);
  ASSERT_TRUE(db.ok());
  // Session 1 need not exist: opening the file fails before any statement runs, and the error is
  // the operating system's text.
  auto missing = ingest_lines(*db, dir.path() / "missing.log", 1, 0);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "No such file or directory");
  auto folder = ingest_lines(*db, dir.path(), 1, 0);
  ASSERT_FALSE(folder.ok());
  EXPECT_EQ(folder.error(), "Is a directory");
}

// A session never ends before it starts or before any of its events, followed
// live (in passes) or imported whole; an ordinary log ends at its last event.
TEST(EndSession, NeverBeforeTheStartOrAnyStoredEvent) {
  const std::string quit = testing::event_line("2025-07-07T13:00:00.000Z", "SystemQuit") + "\n";
  const struct {
    const char* what;
    std::vector<std::string> passes;  // the live log's growth; imported whole
    const char* session;              // "started_at ended_at"
  } cases[] = {
      {"an ordinary log: its last event, after the quit",
       {line("2025-07-07T10:00:00.000Z", "a") + quit + line("2025-07-07T13:00:05.000Z", "b")},
       "2025-07-07T10:00:00.000Z 2025-07-07T13:00:05.000Z"},
      {"lines after the quit with older times: the quit",
       {line("2025-07-07T10:00:00.000Z", "a") + quit + line("2025-07-01T09:00:00.000Z", "b")},
       "2025-07-07T10:00:00.000Z 2025-07-07T13:00:00.000Z"},
      {"a later event stored in an earlier pass",
       {line("2025-07-07T10:00:00.000Z", "a") + line("2025-07-07T15:00:00.000Z", "b"), quit},
       "2025-07-07T10:00:00.000Z 2025-07-07T15:00:00.000Z"},
      {"every event older than the first time of the log: its start",
       {"<2025-07-08T10:00:00.000Z> not an event\n" + line("2025-07-07T10:00:00.000Z", "a") + quit},
       "2025-07-08T10:00:00.000Z 2025-07-08T10:00:00.000Z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Live writes the log's growth one pass at a time, with a process_live_log call per pass.
    // Archived writes the whole text and imports it once. Both must give the same started_at and
    // ended_at.
    for (const bool live : {true, false}) {
      SCOPED_TRACE(live ? "live" : "archived");
      TempDir dir;
      const GameplayState state = testing::make_store(dir.path());
      const auto log = dir.path() / "LIVE" / (live ? "Game.log" : "logbackups/old.log");
      std::string whole;
      for (const std::string& pass : c.passes) {
        whole += pass;
        if (!live) continue;
        testing::write_file(log, whole);
        ASSERT_OK(process_live_log(state, log));
      }
      if (!live) {
        testing::write_file(log, whole);
        ASSERT_OK(import_archived_log(state, log));
      }
      // In the second case, ended_at is the text maximum of started_at 2025-07-07T10:00, the last
      // inserted event's time 2025-07-01T09:00 and the latest stored event 2025-07-07T13:00 (the
      // quit). That gives the quit's time.
      EXPECT_EQ(texts(state.db_path, "SELECT started_at || ' ' || ended_at FROM game_sessions"),
                std::vector<std::string>{c.session});
    }
  }
}

}  // namespace
}  // namespace keldra

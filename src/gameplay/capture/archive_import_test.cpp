/*
 * Tests for the archive import: listing the logbackups folder, telling pending archives apart, and
 * importing them into a temporary store. Each test builds its files under a TempDir, fixes
 * last-write times with set_time so keys and fallback start times are known, and checks rows
 * through SQL on the store's database. Import cases cover a repeated and a retouched archive,
 * partial last lines, invalid UTF-8, an overlong line, failing sources that still leave a row, and
 * the copy of a live launch, linked only when it extends exactly what was read.
 */
#include "gameplay/capture/archive_import.h"

#include <gtest/gtest.h>

#include "gameplay/capture/ingest_test_util.h"
#include "gameplay/capture/live_ingest.h"

namespace keldra {
namespace {

namespace fs = std::filesystem;
using testing::number;
using testing::TempDir;
using testing::texts;

// Last-write time in seconds since 1970.
void set_time(const fs::path& path, std::int64_t seconds) {
  // UTIME_OMIT keeps the access time; the second entry sets the modification time in whole
  // seconds, and flags 0 follows symlinks.
  const struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(seconds), 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

TEST(ListBackups, ListsLogFilesNewestFirst) {
  TempDir dir;
  const fs::path backups = dir.path() / "LIVE" / "logbackups";
  auto file = [&](const char* name, int time) {
    testing::write_file(backups / name, "x\n");
    set_time(backups / name, time);
  };
  file("a.LOG", 100);
  file("b.log", 300);
  file("e.Log", 300);  // same time as b.log
  file("c.txt", 400);
  file(".log", 500);   // a hidden name, no extension
  file("x.log.", 500);
  fs::create_directory(backups / "d.log");  // folders count as well
  set_time(backups / "d.log", 200);
  // A dangling link: its time cannot be read, so it sorts last.
  fs::create_symlink(backups / "gone", backups / "f.log");  // its time cannot be read

  // Equal times come in the reverse of the folder's own order.
  std::vector<fs::path> equal;
  // The order of equal times depends on the folder's own order, so it is built at run time:
  // inserting each at the front reverses it.
  for (const auto& entry : fs::directory_iterator(backups))
    if (entry.path().filename() == "b.log" || entry.path().filename() == "e.Log")
      equal.insert(equal.begin(), entry.path());
  // b.log and e.Log at 300, then d.log at 200, a.LOG at 100, and the link without a time; c.txt,
  // ".log" and "x.log." are left out.
  const std::vector<fs::path> expected{equal[0], equal[1], backups / "d.log", backups / "a.LOG",
                                       backups / "f.log"};
  EXPECT_EQ(list_backups(dir.path() / "LIVE" / "Game.log"), expected);

  EXPECT_TRUE(list_backups(dir.path() / "PTU" / "Game.log").empty());  // no folder
  // A bare name has an empty parent path, so nothing is listed.
  EXPECT_TRUE(list_backups("Game.log").empty());                      // the log has no folder
}

TEST(ImportArchivedLog, ImportsEachArchiveOnceAndATouchedCopyAgain) {
  TempDir dir;
  const GameplayState state = testing::make_store(dir.path());
  const fs::path live = dir.path() / "StarCitizen" / "LIVE" / "Game.log";
  const fs::path archive =
      live.parent_path() / "logbackups" / "Game Build(9906550) 11 Jul 25 (21 35 18).log";
  testing::write_file(archive, testing::read_file(KELDRA_FIXTURES_DIR "/live-4.2-wine.log"));
  set_time(archive, 1752262553);

  const auto listed = list_backups(live);
  ASSERT_EQ(listed, std::vector<fs::path>{archive});
  EXPECT_EQ(pending_backups(state, listed), std::deque<fs::path>{archive});
  auto imported = import_archived_log(state, archive);
  ASSERT_OK(imported);
  EXPECT_TRUE(*imported);

  // The key is written out by hand to pin its format: path, size in bytes, and the time set above
  // at whole seconds.
  const std::string key = "backup:" + archive.string() + ":" + std::to_string(fs::file_size(archive)) +
                          ":2025-07-11T19:35:53+00:00";
  // started_at comes from the log's first timestamp rather than the file time, and imported is 1.
  EXPECT_EQ(texts(state.db_path,
                  "SELECT source_key || '|' || source_name || '|' || channel || '|' || build || "
                  "'|' || started_at || '|' || imported || '|' || line_count FROM game_sessions"),
            std::vector<std::string>{key + "|" + archive.filename().string() +
                                     "|LIVE|9906550|2025-07-11T19:35:21.950Z|1|496"});
  // ended_at must equal the time of the newest stored event.
  EXPECT_EQ(texts(state.db_path, "SELECT ended_at FROM game_sessions"),
            texts(state.db_path, "SELECT occurred_at FROM game_events ORDER BY id DESC LIMIT 1"));
  const std::int64_t events = number(state.db_path, "SELECT COUNT(*) FROM game_events");
  EXPECT_GT(events, 0);
  EXPECT_EQ(number(state.db_path, "SELECT event_count FROM game_sessions"), events);

  // Listed again, it is no longer pending; reached anyway, nothing is written.
  EXPECT_TRUE(pending_backups(state, list_backups(live)).empty());
  // The same key a second time gives false, not an error.
  imported = import_archived_log(state, archive);
  ASSERT_TRUE(imported.ok());
  EXPECT_FALSE(*imported);
  // When the database cannot be opened, every listed log stays in the queue.
  const GameplayState unreachable{dir.path() / "missing" / "gameplay.sqlite3", state.tracker};
  EXPECT_EQ(pending_backups(unreachable, listed), std::deque<fs::path>{archive});
  // The failed open left the real store untouched: still one session.
  EXPECT_EQ(number(state.db_path, "SELECT COUNT(*) FROM game_sessions"), 1);

  // Touched later (a new last-write time): another archive, imported again.
  set_time(archive, 1752262600);
  EXPECT_EQ(pending_backups(state, list_backups(live)), std::deque<fs::path>{archive});
  imported = import_archived_log(state, archive);
  ASSERT_TRUE(imported.ok());
  EXPECT_TRUE(*imported);
  EXPECT_EQ(number(state.db_path, "SELECT COUNT(*) FROM game_sessions"), 2);
  EXPECT_EQ(number(state.db_path, "SELECT COUNT(*) FROM game_events"), 2 * events);
}

TEST(ImportArchivedLog, StoresCompleteLinesAndAlwaysEndsTheSession) {
  const std::string a = testing::event_line("T1", "Ev", "a") + "\n";
  const std::string b = testing::event_line("T2", "Ev", "b") + "\n";
  struct Case {
    const char* name;
    std::string content;
    std::vector<std::string> summaries;
    const char* started_at;  // nullptr: the last-write time
    const char* ended_at;    // nullptr: the same as started_at
  };
  // Expected started_at and ended_at compare directly with the stamps the lines carry. In the last
  // case no timestamp exists, so started_at falls back to the last-write time and, with no event,
  // ended_at equals it.
  const Case cases[] = {
      {"no end marker: the last event's time", a + b, {"a", "b"}, "T1", "T2"},
      {"a last line without a line break is not stored", a + b.substr(0, b.size() - 1), {"a"},
       "T1", "T1"},
      {"invalid UTF-8 is stored lossily", a + testing::event_line("T2", "Ev", "\xFF") + "\n" + b,
       {"a", "\xEF\xBF\xBD", "b"}, "T1", "T2"},
      {"no timestamp and no event", "plain\nlines\n", {}, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const GameplayState state = testing::make_store(dir.path());
    const fs::path archive = dir.path() / "LIVE" / "logbackups" / "old.log";
    testing::write_file(archive, c.content);
    set_time(archive, 1752262553);
    auto imported = import_archived_log(state, archive);
    ASSERT_OK(imported);
    EXPECT_EQ(texts(state.db_path, "SELECT summary FROM game_events ORDER BY id"), c.summaries);
    // The fallback is the time set above, written at whole seconds with +00:00.
    const std::string started = c.started_at ? c.started_at : "2025-07-11T19:35:53+00:00";
    EXPECT_EQ(texts(state.db_path, "SELECT started_at || ' ' || ended_at FROM game_sessions"),
              std::vector<std::string>{started + " " + (c.ended_at ? c.ended_at : started)});
  }
}

TEST(ImportArchivedLog, StoresTheHeadOfAnOverlongLineAndEveryLineAfterIt) {
  const std::string a = testing::event_line("T1", "Ev", "a") + "\n";
  const std::string overlong = testing::overlong_line("T2");
  const std::string b = testing::event_line("T3", "Ev", "b") + "\n";
  TempDir dir;
  const GameplayState state = testing::make_store(dir.path());
  const fs::path archive = dir.path() / "LIVE" / "logbackups" / "old.log";
  testing::write_file(archive, a + overlong + b);
  ASSERT_OK(import_archived_log(state, archive));
  // Only the first 12 characters of each summary are compared; the middle row comes from the
  // overlong line's head.
  EXPECT_EQ(texts(state.db_path, "SELECT substr(summary, 1, 12) || details_json FROM game_events ORDER BY id"),
            (std::vector<std::string>{"a{}", "early[kept] {\"early\":\"kept\"}", "b{}"}));
  // last_offset covers every byte, the overlong line included, and all three lines count as lines
  // and as events.
  EXPECT_EQ(texts(state.db_path, "SELECT last_offset || ' ' || line_count || ' ' || event_count || ' ' || "
                                 "ended_at FROM game_sessions"),
            std::vector<std::string>{std::to_string(a.size() + overlong.size() + b.size()) + " 3 3 T3"});
}

TEST(ImportArchivedLog, AFailedImportKeepsItsRowAndIsNotPendingAgain) {
  TempDir dir;
  const GameplayState state = testing::make_store(dir.path());
  const fs::path live = dir.path() / "LIVE" / "Game.log";
  const fs::path folder = live.parent_path() / "logbackups" / "folder.log";
  fs::create_directories(folder);
  const fs::path fifo = testing::make_fifo(live.parent_path() / "logbackups" / "pipe.log");

  // A folder passes the listing by name, but reading it fails after the session row is inserted,
  // so that row stays open with no lines.
  auto imported = import_archived_log(state, folder);
  ASSERT_FALSE(imported.ok());
  EXPECT_EQ(imported.error(), "Is a directory");
  // A FIFO could block an open that waits for a writer; the import must refuse it as not a regular
  // file without hanging.
  EXPECT_TRUE(testing::returns_without_blocking(fifo, [&] { imported = import_archived_log(state, fifo); }));
  ASSERT_FALSE(imported.ok());
  EXPECT_EQ(imported.error(), "Not a regular file");
  EXPECT_EQ(texts(state.db_path, "SELECT source_name || ' ' || line_count || ' ' || event_count || "
                                 "' ' || COALESCE(ended_at, 'open') FROM game_sessions ORDER BY id"),
            (std::vector<std::string>{"folder.log 0 0 open", "pipe.log 0 0 open"}));
  // Both rows hold their keys, so neither failed archive is pending again.
  EXPECT_TRUE(pending_backups(state, list_backups(live)).empty());

  // A missing file fails while reading its metadata, before any row is written, so the count stays
  // 2.
  imported = import_archived_log(state, live.parent_path() / "logbackups" / "gone.log");
  ASSERT_FALSE(imported.ok());
  EXPECT_EQ(imported.error(), "No such file or directory");
  EXPECT_EQ(number(state.db_path, "SELECT COUNT(*) FROM game_sessions"), 2);
}

// The game moves the log it wrote into logbackups at its next start, often with
// lines the tracker had not read yet. Only a copy that holds exactly what was
// read live continues that launch's session; every other copy is a session of
// its own, so nothing is lost.
TEST(ImportArchivedLog, TheCopyOfALaunchFollowedLiveOnlyAddsItsTail) {
  // Stamps differ only in a single-digit second, so `second` must stay below 10.
  auto line = [](int second, const char* text, const char* name = "Ev") {
    const std::string stamp = "2025-07-11T19:00:0" + std::to_string(second) + ".000Z";
    return testing::event_line(stamp, name, text) + "\n";
  };
  const std::string head = line(1, "a") + line(2, "b");
  const std::string tail = line(3, "c") + "plain\n" + line(4, "d");
  const std::string quit = line(3, "quit", "SystemQuit");
  // the owner's identity, learned from the part read live
  const std::string owned = line(1, "Character: geid 2024555666777 - name KestrelWing") + line(2, "hi KestrelWing");
  struct Case {
    const char* name;
    std::string followed;  // what the tracker read from LIVE/Game.log
    const char* copy_folder;
    std::string copy;
    // per session: "imported line_count event_count ended_at: summaries"
    std::vector<std::string> sessions;
  };
  // A linked copy yields one session, imported 0, holding the live lines plus the copy's tail; any
  // other copy leaves the live session as read and adds an imported one with the whole copy. For
  // example, head plus tail gives 2 + 3 = 5 lines, of which plain is no event, so 4 events, still
  // open.
  const Case cases[] = {
      {"moved with an unread tail", head, "LIVE", head + tail, {"0 5 4 open: a,b,c,d"}},
      {"moved right after the last pass", head, "LIVE", head, {"0 2 2 open: a,b"}},
      {"the owner stated in the part read live", owned, "LIVE", owned + line(3, "bye KestrelWing"),
       {"0 3 3 open: Character: geid [redacted] - name [redacted],hi [redacted],bye [redacted]"}},
      {"the tail ends the launch", head, "LIVE", head + quit + "plain\n",
       {"0 4 3 2025-07-11T19:00:03.000Z: a,b,quit"}},
      {"lines after an end read live", head + quit, "LIVE", head + quit + line(4, "d"),
       {"0 4 4 2025-07-11T19:00:04.000Z: a,b,quit,d"}},
      {"a last line without a line break stays out", head, "LIVE", head + line(3, "c") + "<20",
       {"0 3 3 open: a,b,c"}},
      {"another first timestamp", head, "LIVE", line(0, "z") + head + tail,
       {"0 2 2 open: a,b", "1 6 5 2025-07-11T19:00:04.000Z: z,a,b,c,d"}},
      {"followed before its first timestamp", "plain\n", "LIVE", "plain\n" + tail,
       {"0 1 0 open: ", "1 4 2 2025-07-11T19:00:04.000Z: c,d"}},
      {"no timestamp at all", "plain\n", "LIVE", "plain\nplain\n",
       {"0 1 0 open: ", "1 2 0 2025-07-11T19:35:53+00:00: "}},
      {"another channel", head, "PTU", head + tail,
       {"0 2 2 open: a,b", "1 5 4 2025-07-11T19:00:04.000Z: a,b,c,d"}},
      {"another install's LIVE folder", head, "other/LIVE", head + tail,
       {"0 2 2 open: a,b", "1 5 4 2025-07-11T19:00:04.000Z: a,b,c,d"}},
      {"truncated below what was read", head + tail, "LIVE", head,
       {"0 5 4 open: a,b,c,d", "1 2 2 2025-07-11T19:00:02.000Z: a,b"}},
      {"cut inside a line that was read", head, "LIVE", head.substr(0, head.size() - 1),
       {"0 2 2 open: a,b", "1 1 1 2025-07-11T19:00:01.000Z: a"}},
      {"rewritten: as long, as many lines, another text", head, "LIVE",
       line(1, "a") + line(2, "B") + tail,
       {"0 2 2 open: a,b", "1 5 4 2025-07-11T19:00:04.000Z: a,B,c,d"}},
      {"rewritten: as long, one line split in two", line(1, "a") + "plain\n" + line(2, "b"), "LIVE",
       line(1, "a") + "pl\nin\n" + line(2, "b") + tail,
       {"0 3 2 open: a,b", "1 7 4 2025-07-11T19:00:04.000Z: a,b,c,d"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // The store lives under data, apart from the channel folders the copies are matched against.
    const GameplayState state = testing::make_store(dir.path() / "data");
    const fs::path live = dir.path() / "LIVE" / "Game.log";
    testing::write_file(live, c.followed);
    // Following the live log first records the launch and how far it was read.
    auto followed = process_live_log(state, live);
    ASSERT_OK(followed);
    const fs::path copy = dir.path() / c.copy_folder / "logbackups" / "Game Build(1) 11 Jul 25.log";
    testing::write_file(copy, c.copy);
    // A fixed time, so the fallback start in the no-timestamp case is known.
    set_time(copy, 1752262553);

    auto imported = import_archived_log(state, copy);
    ASSERT_OK(imported);
    EXPECT_TRUE(*imported);
    EXPECT_EQ(texts(state.db_path,
                    "SELECT s.imported || ' ' || s.line_count || ' ' || s.event_count || ' ' || "
                    "COALESCE(s.ended_at, 'open') || ': ' || "
                    "COALESCE((SELECT group_concat(summary) FROM (SELECT summary FROM "
                    "game_events e WHERE e.session_id = s.id ORDER BY id)), '') "
                    "FROM game_sessions s ORDER BY s.id"),
              c.sessions);
    // A linked copy's session reads to the copy's last complete line.
    if (c.sessions.size() == 1) {
      // A linked session's offset moves to just past the copy's last line break, so a trailing
      // partial line such as "<20" stays unread.
      EXPECT_EQ(number(state.db_path, "SELECT last_offset FROM game_sessions"),
                static_cast<std::int64_t>(c.copy.rfind('\n') + 1));
    }
    // One link row for a linked copy, none for a copy stored as its own session.
    EXPECT_EQ(number(state.db_path, "SELECT COUNT(*) FROM game_log_links"),
              c.sessions.size() == 1 ? 1 : 0);
    // Handled either way: never pending again, never imported twice.
    EXPECT_TRUE(pending_backups(state, {copy}).empty());
    // Either way the copy's key is now known, so a second import returns false.
    imported = import_archived_log(state, copy);
    ASSERT_OK(imported);
    EXPECT_FALSE(*imported);
  }
}

}  // namespace
}  // namespace keldra

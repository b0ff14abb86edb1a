/*
 * Drives process_live_log against a temporary Game.log and store, one step at a time, then checks
 * the stored event summaries, the game_sessions counter rows and the tracker fields. Each test
 * writes or appends bytes, runs a pass, and compares the pass's result with the number of events
 * that pass should have inserted. The cases cover partial lines, line endings, invalid UTF-8, the
 * quit marker, a log that shrank or was replaced, and overlong lines. They also cover owner
 * identity learned from the log's head and redacted, restarts with a fresh TrackerState, a broken
 * tracker lock, and paths that are no regular file.
 */
#include "gameplay/capture/live_ingest.h"

#include <gtest/gtest.h>

#include "gameplay/capture/ingest_test_util.h"
#include "gameplay/capture/log_file.h"

namespace keldra {
namespace {

using testing::number;
using testing::TempDir;
using testing::texts;

// Builds a stamp on a fixed date whose minutes and seconds come from `second`. For example, at(75)
// gives minute 01 and second 15, so for arguments below 3600 the stamps sort in the same order as
// their arguments.
std::string at(int second) {
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "2025-07-11T19:%02d:%02d.000Z", second / 60, second % 60);
  return stamp;
}

// A complete event line whose summary is `text`.
std::string line(int second, std::string_view text) {
  // The trailing newline makes the line complete for the reader; without it, a pass would hold the
  // line back as partial.
  return testing::event_line(at(second), "Ev", text) + "\n";
}

// One write to the log, followed by one pass over it.
struct Step {
  bool replace;  // rewrite the file instead of appending to it
  std::string bytes;
  // The number of events the pass after this write must report as stored, not a running total.
  std::uint64_t inserted;
};

// A named sequence of steps over one fresh store and log, with the summaries and session rows
// expected after the last step.
struct Scenario {
  const char* name;
  std::vector<Step> steps;
  std::vector<std::string> summaries;  // of every stored event, in order
  // per session: "last_offset line_count event_count ended_at"
  std::vector<std::string> sessions;
};

// Formats one expected game_sessions row the way the query after each scenario concatenates it.
// For example, counters(120, 2, 2) gives "120 2 2 open" while ended_at is null.
std::string counters(std::size_t offset, int lines, int events, const std::string& end = "open") {
  return std::to_string(offset) + " " + std::to_string(lines) + " " + std::to_string(events) + " " +
         end;
}

TEST(ProcessLiveLog, StoresEachCompleteLineOnce) {
  const std::string a = line(1, "a"), b = line(2, "b"), c = line(3, "c");
  const std::string quit = testing::event_line(at(2), "SystemQuit", "quit") + "\n";
  const std::string lost = "Connection lost to the server\n";  // no timestamp, still an event
  // The CRLF ending adds one byte to the size, which the expected offset below includes through
  // crlf.size().
  const std::string crlf = testing::event_line(at(1), "Ev", "a") + "\r\n";
  // Has no line break, so each scenario appends its own tail, such as a stray byte or the first
  // byte of a two-byte character.
  const std::string cafe = testing::event_line(at(2), "Ev", "caf");
  // Offsets are byte sums. In the crlf case: crlf, then 3 bytes of blank lines, then a line as
  // long as b without its "\n" plus the 3 bytes "\r\r\n", which is b.size() + 2. That makes 4
  // lines, of which only 2 are events. In the quit case, ended_at is c's stamp at(3), not the
  // quit's at(2). A replacement with the same first stamp, as in the shrink case, keeps its
  // session; a new first stamp starts a new one.
  const Scenario scenarios[] = {
      {"last line without a line break is stored when completed",
       {{false, a + b.substr(0, 20), 1}, {false, b.substr(20), 1}},
       {"a", "b"},
       {counters(a.size() + b.size(), 2, 2)}},
      {"crlf and blank lines",
       {{false, crlf + "\r\n\n" + testing::event_line(at(2), "Ev", "b") + "\r\r\n", 2}},
       {"a", "b"},
       {counters(crlf.size() + 3 + b.size() + 2, 4, 2)}},
      {"a complete line of invalid UTF-8 is stored lossily and capture goes on",
       {{false, cafe + "\xFF\n" + b, 2}, {false, c, 1}},
       {"caf\xEF\xBF\xBD", "b", "c"},
       {counters(cafe.size() + 2 + b.size() + c.size(), 3, 3)}},
      {"a partial line cut inside a character is no error and waits",
       {{false, a + cafe + "\xC3", 1}, {false, "\xA9\n", 1}},
       {"a", "caf\xC3\xA9"},
       {counters(a.size() + cafe.size() + 3, 2, 2)}},
      {"lines after the end marker in the same pass are stored, later ones not",
       {{false, a + quit + c, 3}, {false, line(4, "d"), 0}},
       {"a", "quit", "c"},
       {counters(a.size() + quit.size() + c.size(), 3, 3, at(3))}},
      {"a log that shrank below its offset is not read",
       {{false, a + b, 2}, {true, a, 0}, {false, "", 0}},
       {"a", "b"},
       {counters(a.size() + b.size(), 2, 2)}},
      {"a new launch is a new session read from offset 0",
       {{false, a, 1}, {true, line(10, "x") + line(11, "y"), 2}},
       {"a", "x", "y"},
       {counters(a.size(), 1, 1), counters(2 * a.size(), 2, 2)}},
      {"a log without a timestamp keeps its session while it grows",
       {{false, lost, 1}, {false, "fatal error again\n", 1}, {false, "", 0}},
       {"Connection lost to the server", "fatal error again"},
       {counters(lost.size() + 18, 2, 2)}},
      {"an empty log keeps its session when its first timestamp arrives",
       {{false, "", 0}, {false, a, 1}, {false, b, 1}},
       {"a", "b"},
       {counters(a.size() + b.size(), 2, 2)}},
      {"lines before the first timestamp are not read twice",
       {{false, lost, 1}, {false, a, 1}, {false, b, 1}},
       {"Connection lost to the server", "a", "b"},
       {counters(lost.size() + a.size() + b.size(), 3, 3)}},
  };
  // Each scenario gets its own directory, store and log, so no session or offset carries over from
  // one scenario to the next.
  for (const Scenario& s : scenarios) {
    SCOPED_TRACE(s.name);
    TempDir dir;
    const GameplayState state = testing::make_store(dir.path());
    const auto log = dir.path() / "LIVE" / "Game.log";
    // The log starts empty, so the first appended step is its whole content; a replace step
    // rewrites it instead.
    testing::write_file(log, "");
    int pass = 0;
    for (const Step& step : s.steps) {
      if (step.replace) testing::write_file(log, step.bytes);
      else testing::append_file(log, step.bytes);
      // A new last-write time at every pass, as the game's writes give.
      std::filesystem::last_write_time(
          log, std::filesystem::file_time_type::clock::now() + std::chrono::seconds(++pass));
      // No LiveOwner is passed, so every pass learns the identity from the log's head anew.
      auto stored = process_live_log(state, log);
      ASSERT_OK(stored);
      EXPECT_EQ(*stored, step.inserted) << "pass " << pass;
    }
    // Summaries in id order show that each complete line was stored exactly once across all
    // passes.
    EXPECT_EQ(texts(state.db_path, "SELECT summary FROM game_events ORDER BY id"), s.summaries);
    EXPECT_EQ(texts(state.db_path,
                    "SELECT last_offset || ' ' || line_count || ' ' || event_count || ' ' || "
                    "COALESCE(ended_at, 'open') FROM game_sessions ORDER BY id"),
              s.sessions);
  }
}

// Checks the session row and the tracker fields after one pass. Then checks that the quit marker
// closes the session, and that a later pass neither reopens it nor leaves stale tracker values.
TEST(ProcessLiveLog, WritesTheSessionRowAndTheTrackerState) {
  TempDir dir;
  const GameplayState state = testing::make_store(dir.path());
  const auto log = dir.path() / "StarCitizen" / "LIVE" / "Game.log";
  testing::write_file(log, line(1, "a") + line(2, "b"));

  auto stored = process_live_log(state, log);
  ASSERT_OK(stored);
  EXPECT_EQ(*stored, 2u);
  // source_key joins "live:", the path and the first stamp. A live session has a NULL build and
  // imported 0.
  EXPECT_EQ(texts(state.db_path,
                  "SELECT source_key || '|' || source_path || '|' || source_name || '|' || "
                  "channel || '|' || COALESCE(build, 'NULL') || '|' || started_at || '|' || "
                  "imported FROM game_sessions"),
            std::vector<std::string>{"live:" + log.string() + ":" + at(1) + "|" + log.string() +
                                     "|Game.log|LIVE|NULL|" + at(1) + "|0"});
  const auto created = texts(state.db_path, "SELECT created_at FROM game_sessions");
  ASSERT_EQ(created.size(), 1u);
  // created_at carries an explicit "+00:00" offset, unlike the event stamps, which end in Z.
  EXPECT_TRUE(created[0].ends_with("+00:00")) << created[0];
  const std::int64_t id = number(state.db_path, "SELECT id FROM game_sessions");

  auto fields = state.tracker->read();
  ASSERT_TRUE(fields);
  EXPECT_EQ(fields->current_session_id, id);
  EXPECT_TRUE(fields->monitoring);
  // last_event_at is the stamp of the latest stored line, at(2) here.
  EXPECT_EQ(fields->last_event_at, at(2));

  // The quit closes the session and clears the id; a finished launch is never read again.
  testing::append_file(log, testing::event_line(at(3), "SystemQuit") + "\n");
  ASSERT_TRUE(process_live_log(state, log).ok());
  fields = state.tracker->read();
  EXPECT_EQ(fields->current_session_id, std::nullopt);
  EXPECT_EQ(fields->last_event_at, at(3));
  // Sets the fields by hand to values the next pass must overwrite. The pass clears the id again
  // and sets monitoring, even though it stores nothing.
  state.tracker->update([](TrackerFields& f) {
    f.current_session_id = 99;
    f.monitoring = false;
  });
  testing::append_file(log, line(4, "late"));
  stored = process_live_log(state, log);
  ASSERT_TRUE(stored.ok());
  EXPECT_EQ(*stored, 0u);
  fields = state.tracker->read();
  EXPECT_EQ(fields->current_session_id, std::nullopt);
  EXPECT_TRUE(fields->monitoring);
  // ended_at stays at the quit's stamp, so the late line did not touch the finished session.
  EXPECT_EQ(texts(state.db_path, "SELECT ended_at FROM game_sessions"),
            std::vector<std::string>{at(3)});
}

// A log with no stamp is keyed, and its started_at set, by the file's creation time, or by its
// modification time where the file system reports no creation time.
TEST(ProcessLiveLog, KeysAnUntimedLogByItsCreationTime) {
  TempDir dir;
  const GameplayState state = testing::make_store(dir.path());
  const auto log = dir.path() / "LIVE" / "Game.log";
  testing::write_file(log, "");
  auto info = read_log_file_info(log);
  ASSERT_TRUE(info.ok());
  // Computed before the pass with the same helpers, so the expectation follows whatever birth time
  // statx reports.
  const std::string started = system_time_rfc3339(info->created.value_or(info->modified));
  ASSERT_TRUE(process_live_log(state, log).ok());
  EXPECT_EQ(texts(state.db_path, "SELECT source_key || '|' || started_at FROM game_sessions"),
            std::vector<std::string>{"live:" + log.string() + ":" + started + "|" + started});
}

// A pass over half the fixture, then a pass with a fresh TrackerState over the rest, must leave
// events and counters equal to those of one pass over the whole file.
TEST(ProcessLiveLog, ResumesAfterARestartWithoutStoringAnyEventTwice) {
  const std::string fixture = testing::read_file(KELDRA_FIXTURES_DIR "/live-4.2-wine.log");
  ASSERT_GT(fixture.size(), 10'000u);
  TempDir dir;
  const auto log = dir.path() / "LIVE" / "Game.log";

  // One clean pass over the whole log, for comparison.
  const GameplayState clean = testing::make_store(dir.path() / "clean");
  testing::write_file(log, fixture);
  ASSERT_TRUE(process_live_log(clean, log).ok());

  // The game has written half the log (cut inside a line) when the program
  // runs; then the program restarts with a fresh tracker state.
  const GameplayState first = testing::make_store(dir.path() / "restart");
  testing::write_file(log, fixture.substr(0, fixture.size() / 2));
  ASSERT_TRUE(process_live_log(first, log).ok());
  // Same database with a new tracker, so the session and offset must come from the stored row
  // rather than from memory.
  const GameplayState restarted{first.db_path, std::make_shared<TrackerState>()};
  testing::append_file(log, fixture.substr(fixture.size() / 2));
  auto rest = process_live_log(restarted, log);
  ASSERT_OK(rest);
  // The second half must yield stored events, which shows the resumed pass read past the saved
  // offset.
  EXPECT_GT(*rest, 0u);

  const char* kEvents =
      "SELECT occurred_at || category || event_type || title || summary || details_json || "
      "raw_sanitized FROM game_events ORDER BY id";
  const char* kCounters = "SELECT last_offset || ' ' || line_count || ' ' || event_count FROM game_sessions";
  // Comparing every event column and the counters catches a line stored twice as well as a partial
  // line stored at the cut.
  EXPECT_EQ(texts(restarted.db_path, kEvents), texts(clean.db_path, kEvents));
  EXPECT_EQ(texts(restarted.db_path, kCounters), texts(clean.db_path, kCounters));
  EXPECT_EQ(number(restarted.db_path, "SELECT last_offset FROM game_sessions"),
            static_cast<std::int64_t>(fixture.size()));
}

// A line longer than the reader keeps, still being written over several
// passes: it is stored once, from its head, and the lines after it whole.
TEST(ProcessLiveLog, StoresTheHeadOfAnOverlongLineAndEveryLineAfterIt) {
  const std::string a = line(1, "a"), overlong = testing::overlong_line(at(2)), b = line(3, "b");
  // Split in thirds so the line stays unfinished over two passes. The first pass stores only a,
  // the second stores nothing, and the third completes the overlong line and b.
  const std::size_t third = overlong.size() / 3;
  const std::pair<std::string, std::uint64_t> passes[] = {
      {a + overlong.substr(0, third), 1},
      {overlong.substr(third, third), 0},
      {overlong.substr(2 * third) + b, 2},
  };
  TempDir dir;
  const GameplayState state = testing::make_store(dir.path());
  const auto log = dir.path() / "LIVE" / "Game.log";
  testing::write_file(log, "");
  for (const auto& [bytes, inserted] : passes) {
    testing::append_file(log, bytes);
    auto stored = process_live_log(state, log);
    ASSERT_OK(stored);
    EXPECT_EQ(*stored, inserted);
  }
  // Only the head of the overlong line is stored, so both its summary and its details come from
  // that head.
  EXPECT_EQ(texts(state.db_path, "SELECT substr(summary, 1, 12) || details_json FROM game_events ORDER BY id"),
            (std::vector<std::string>{"a{}", "early[kept] {\"early\":\"kept\"}", "b{}"}));
  // The offset still covers every byte of the overlong line, even though its stored text is cut.
  EXPECT_EQ(texts(state.db_path, "SELECT last_offset || ' ' || line_count || ' ' || event_count || ' ' || "
                                 "COALESCE(ended_at, 'open') FROM game_sessions"),
            std::vector<std::string>{counters(a.size() + overlong.size() + b.size(), 3, 3)});
}

// The owner's identity, stated once near the start, goes from the lines after
// it whether the tracker kept it in memory or learned it again from the log's
// head after a restart; it is written nowhere.
TEST(ProcessLiveLog, LearnsTheOwnerAgainAfterARestartAndStoresItNowhere) {
  const std::string stated =
      line(1, "Character: createdAt 1 - geid 2024555666777 - accountId 5550123 - name KestrelWing - x 1") +
      line(2, "User Login Success - Handle[KestrelWing]");
  const std::string later = line(3, "Welcome aboard, KestrelWing! ownerRef<2024555666777> account 5550123") +
                            line(4, "KestrelWing[2024555666777] Count[3] xKestrelWin");
  // The later lines use the stated values without stating them again, yet every value is redacted
  // there too. The last word, which holds only part of a stated name, stays as written.
  const std::vector<std::string> expected = {
      "Character: createdAt 1 - geid [redacted] - accountId [redacted] - name [redacted] - x 1"
      "|{}",
      "User Login Success - Handle[[redacted]]|{\"Handle\":\"[redacted]\"}",
      "Welcome aboard, [redacted]! ownerRef<[redacted]> account [redacted]|{}",
      "[redacted][[redacted]] Count[3] xKestrelWin|{\"Count\":\"3\",\"[redacted]\":\"[redacted]\"}",
  };
  // Runs the same second pass twice: once with the LiveOwner from the first pass, and once with a
  // fresh tracker and owner, as after a restart.
  for (bool restart : {false, true}) {
    SCOPED_TRACE(restart ? "restarted" : "kept in memory");
    TempDir dir;
    const GameplayState state = testing::make_store(dir.path() / "data");
    const auto log = dir.path() / "LIVE" / "Game.log";
    testing::write_file(log, stated);
    LiveOwner kept;
    ASSERT_OK(process_live_log(state, log, &kept));
    testing::append_file(log, later);
    LiveOwner fresh;
    const GameplayState next{state.db_path, std::make_shared<TrackerState>()};
    ASSERT_OK(process_live_log(restart ? next : state, log, restart ? &fresh : &kept));

    EXPECT_EQ(texts(state.db_path, "SELECT summary || '|' || details_json FROM game_events ORDER BY id"),
              expected);
    // Reads the database file and its write-ahead log as raw bytes, so a value kept anywhere in
    // storage, not only in summaries, fails the check.
    std::string stored = testing::read_file(state.db_path);
    if (std::filesystem::exists(state.db_path.string() + "-wal")) stored += testing::read_file(state.db_path.string() + "-wal");
    ASSERT_GT(stored.size(), 0u);
    for (const char* value : {"KestrelWing", "2024555666777", "5550123"})
      EXPECT_EQ(stored.find(value), std::string::npos) << value;
  }
}

// Each launch learns its own owner. The first states more values than
// any small bound would hold (nine characters on one account); the second,
// another owner, rewrites the log, in place (the same file, first seen
// empty) or as a new file. Every value a launch states goes from its lines;
// what the first launch learned neither carries into the second nor keeps
// the second's from being learned.
TEST(ProcessLiveLog, TwoLaunchesOfTwoOwners) {
  // Builds an event line stamped on the fixed date at the given hour, minute and second.
  auto stamped = [](const std::string& hms, std::string_view text) {
    return testing::event_line("2025-07-11T" + hms + ".000Z", "Ev", text) + "\n";
  };
  std::string first;
  std::vector<std::string> expected;
  // Nine statements on one account, each with its own id and name, every one of which must be
  // redacted.
  for (int k = 1; k <= 9; ++k) {
    const std::string n = std::to_string(k);
    first += stamped("19:00:0" + n, "Character: createdAt 1 - geid 202455566677" + n +
                                        " - accountId 5550123 - name KestrelWing" + n + " - state X");
    expected.push_back("Character: createdAt 1 - geid [redacted] - accountId [redacted] - name [redacted] - state X");
  }
  first += stamped("19:01:00", "Welcome aboard, KestrelWing9! ownerRef<2024555666779> account 5550123");
  expected.push_back("Welcome aboard, [redacted]! ownerRef<[redacted]> account [redacted]");
  // The second owner's statement comes first, its uses after as many bytes
  // as the first launch had: a reader going on from that offset misses it.
  std::string second = stamped("20:00:00", "User Login Success - Handle[OrbitFox]") +
                        stamped("20:00:01", "nickname=\"OrbitFox\" playerGEID=2099888777666 x");
  expected.push_back("User Login Success - Handle[[redacted]]");
  expected.push_back("nickname=\"[redacted]\" playerGEID=[redacted] x");
  // Pads until the second launch is more than 100 bytes longer than the first, so its last line
  // lies beyond the first launch's saved offset.
  while (second.size() < first.size() + 100) {
    second += stamped("20:00:02", "padding");
    expected.push_back("padding");
  }
  second += stamped("20:01:00", "Welcome aboard, OrbitFox! ownerRef<2099888777666> hailed by KestrelWing1");
  // The first owner's name is left as written in the second launch, since that launch never stated
  // it.
  expected.push_back("Welcome aboard, [redacted]! ownerRef<[redacted]> hailed by KestrelWing1");

  // Tries both ways of replacing the log: the same file rewritten, or the file removed and created
  // anew.
  for (bool in_place : {true, false}) {
    SCOPED_TRACE(in_place ? "rewritten in place" : "a new file");
    TempDir dir;
    const GameplayState state = testing::make_store(dir.path() / "data");
    const auto log = dir.path() / "LIVE" / "Game.log";
    LiveOwner kept;
    testing::write_file(log, "");
    // This first pass sees the log still empty, yet the expected started_at of this session is the
    // first stamp written later, 19:00:01.
    ASSERT_OK(process_live_log(state, log, &kept));
    testing::append_file(log, first);
    ASSERT_OK(process_live_log(state, log, &kept));
    if (!in_place) std::filesystem::remove(log);
    testing::write_file(log, second);
    ASSERT_OK(process_live_log(state, log, &kept));

    EXPECT_EQ(texts(state.db_path, "SELECT summary FROM game_events ORDER BY id"), expected);
    // Two session rows, one per launch, each read to its own end.
    EXPECT_EQ(texts(state.db_path, "SELECT last_offset || ' ' || started_at FROM game_sessions ORDER BY id"),
              (std::vector<std::string>{std::to_string(first.size()) + " 2025-07-11T19:00:01.000Z",
                                        std::to_string(second.size()) + " 2025-07-11T20:00:00.000Z"}));
  }
}

// A value stated far into the log (a second login hours later) is learned
// again after a restart however far before the saved offset it stands.
TEST(ProcessLiveLog, ARestartLearnsFromEveryLineBeforeItsOffset) {
  TempDir dir;
  const GameplayState state = testing::make_store(dir.path() / "data");
  const auto log = dir.path() / "LIVE" / "Game.log";
  std::string head = line(1, "start");
  const std::string filler = line(2, std::string(1000, 'f'));
  while (head.size() < (9u << 20)) head += filler;
  testing::write_file(log, head + line(3, "User Login Success - Handle[OrbitFox]"));
  ASSERT_OK(process_live_log(state, log));
  testing::append_file(log, line(4, "Welcome back, OrbitFox!"));
  LiveOwner fresh;
  const GameplayState restarted{state.db_path, std::make_shared<TrackerState>()};
  // The fresh owner must learn the handle from the log's head, up to the saved offset, before it
  // can redact the appended line.
  ASSERT_OK(process_live_log(restarted, log, &fresh));
  EXPECT_EQ(texts(state.db_path, "SELECT summary FROM game_events ORDER BY id DESC LIMIT 2"),
            (std::vector<std::string>{"Welcome back, [redacted]!", "User Login Success - Handle[[redacted]]"}));
}

// The head is read once a launch: a pass that fails after reading it (the
// data folder full) keeps what it told, so the next pass reads only the new
// lines, and stores them redacted once it can.
TEST(ProcessLiveLog, ARestartThatFailsKeepsWhatItsHeadTold) {
  TempDir dir;
  const GameplayState state = testing::make_store(dir.path() / "data");
  const auto log = dir.path() / "LIVE" / "Game.log";
  testing::write_file(log, line(1, "start") + line(2, "User Login Success - Handle[OrbitFox]"));
  ASSERT_OK(process_live_log(state, log));
  testing::append_file(log, line(3, "Welcome back, OrbitFox!"));

  auto db = open_connection(state.db_path);
  ASSERT_OK(db);
  // The trigger makes every event insert fail with the full-disk text, so the restarted pass fails
  // after it has read the head.
  ASSERT_OK(db->exec("CREATE TRIGGER full BEFORE INSERT ON game_events BEGIN SELECT RAISE(FAIL, 'database or disk is full'); END"));
  LiveOwner owner;
  const GameplayState restarted{state.db_path, std::make_shared<TrackerState>()};
  auto failed = process_live_log(restarted, log, &owner);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "database or disk is full");
  // The owner keeps head_read and the learned handle even though the pass failed.
  EXPECT_TRUE(owner.identity.head_read);
  EXPECT_EQ(owner.identity.values(), std::vector<std::string>{"OrbitFox"});

  ASSERT_OK(db->exec("DROP TRIGGER full"));
  // Same owner, with the trigger gone: this pass redacts the new line using the values the failed
  // pass kept.
  ASSERT_OK(process_live_log(restarted, log, &owner));
  EXPECT_EQ(texts(state.db_path, "SELECT summary FROM game_events ORDER BY id DESC LIMIT 1"),
            std::vector<std::string>{"Welcome back, [redacted]!"});
}

// An update whose callback throws leaves the tracker lock broken; the pass must still store the
// line.
TEST(ProcessLiveLog, StoresWhenTheTrackerLockIsBroken) {
  TempDir dir;
  const GameplayState state = testing::make_store(dir.path());
  try {
    state.tracker->update([](TrackerFields&) { throw 1; });
  } catch (int) {
  }
  ASSERT_TRUE(state.tracker->broken());
  const auto log = dir.path() / "LIVE" / "Game.log";
  testing::write_file(log, line(1, "a"));
  auto stored = process_live_log(state, log);
  ASSERT_OK(stored);
  EXPECT_EQ(*stored, 1u);
}

TEST(ProcessLiveLog, RefusesWhatIsNoRegularFile) {
  TempDir dir;
  const GameplayState state = testing::make_store(dir.path());
  const auto fifo = testing::make_fifo(dir.path() / "LIVE" / "Game.log");
  Result<std::uint64_t> stored = std::uint64_t{0};
  // Opening a FIFO to read can wait for a writer, so the helper checks that the pass returns
  // anyway.
  EXPECT_TRUE(testing::returns_without_blocking(fifo, [&] { stored = process_live_log(state, fifo); }));
  ASSERT_FALSE(stored.ok());
  EXPECT_EQ(stored.error(), "Not a regular file");

  const auto folder = dir.path() / "PTU" / "Game.log";
  std::filesystem::create_directories(folder);
  stored = process_live_log(state, folder);
  ASSERT_FALSE(stored.ok());
  EXPECT_EQ(stored.error(), "Is a directory");
  stored = process_live_log(state, dir.path() / "EPTU" / "Game.log");
  ASSERT_FALSE(stored.ok());
  EXPECT_EQ(stored.error(), "No such file or directory");
  // None of the three failures created a session row.
  EXPECT_EQ(number(state.db_path, "SELECT COUNT(*) FROM game_sessions"), 0);
}

}  // namespace
}  // namespace keldra

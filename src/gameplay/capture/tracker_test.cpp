#include "gameplay/capture/tracker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "gameplay/capture/archive_import.h"
#include "gameplay/capture/ingest_test_util.h"
#include "gameplay/capture/live_ingest.h"
#include "gameplay/capture/status.h"
#include "gameplay/capture/tracker_commands.h"
#include "gameplay/history/snapshot_query.h"

namespace keldra {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::number;
using testing::TempDir;
using Clock = Tracker::Clock;

class RecordingApp : public AppHandle {
 public:
  struct Sent {
    std::string event, payload;
    Clock::time_point at;
  };
  std::vector<fs::path> roots;
  Result<fs::path> data_folder() const override { return Error{"not used"}; }
  std::vector<fs::path> game_install_roots(FolderWatch&) const override { return roots; }
  void emit(const std::string& event, const std::string& payload) const override {
    std::lock_guard lock(mu_);
    sent_.push_back({event, payload, Clock::now()});
  }
  std::vector<Sent> sent() const {
    std::lock_guard lock(mu_);
    return sent_;
  }
  std::vector<std::string> payloads() const {
    std::vector<std::string> out;
    for (const Sent& s : sent()) out.push_back(s.payload);
    return out;
  }

 private:
  mutable std::mutex mu_;
  mutable std::vector<Sent> sent_;
};

std::string line(int n, std::string_view text = "x") {
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "2025-07-11T19:%02d:%02d.000Z", n / 60 % 60, n % 60);
  return testing::event_line(stamp, "Ev", text) + "\n";
}

// A Wine prefix with a LIVE install, its log and archived logs.
struct Install {
  explicit Install(const fs::path& home)
      : root(home / "drive_c" / "Program Files"),
        live(root / "Roberts Space Industries" / "StarCitizen" / "LIVE" / "Game.log") {
    testing::write_file(live, line(1) + line(2));
  }
  fs::path archive(const std::string& name, int lines, const fs::path& log) const {
    std::string text;
    for (int i = 0; i < lines; ++i) text += line(100 + i, name);
    const fs::path path = log.parent_path() / "logbackups" / (name + ".log");
    testing::write_file(path, text);
    return path;
  }
  fs::path root, live;
};

// Waits, in small steps, until `done` holds; gives up only when `progress`
// (the paced work's count so far) has not moved for the tests' patience, so
// a busy machine that passes slower still gets there.
template <class Done, class Progress>
bool wait_for(Done done, Progress progress) {
  auto seen = progress();
  auto moved = Clock::now();
  while (!done()) {
    if (const auto now = progress(); now != seen) {
      seen = now;
      moved = Clock::now();
    } else if (Clock::now() - moved >= testing::kPatience) {
      return false;
    }
    std::this_thread::sleep_for(100ms);
  }
  return true;
}

// For a state one pass brings about.
template <class Done>
bool wait_for(Done done) {
  return wait_for(done, [] { return 0; });
}

struct Fixture {
  TempDir dir;
  std::shared_ptr<RecordingApp> app = std::make_shared<RecordingApp>();
  GameplayState state = testing::make_store(dir.path() / "data");
  Install install{dir.path() / "prefix"};
  Clock::time_point now = Clock::time_point{} + 1000h;
  Tracker tracker{app, state, [this] { return now; }};

  TrackerFields fields() const { return *state.tracker->read(); }
  std::int64_t events() const { return number(state.db_path, "SELECT COUNT(*) FROM game_events"); }
};

// Counts the database connections this process opens while it lives.
struct OpenedConnections {
  static inline std::atomic<int> count{0};
  static int on_open(sqlite3*, const char**, const void*) {
    ++count;
    return SQLITE_OK;
  }
  OpenedConnections() {
    count = 0;
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(on_open));
  }
  ~OpenedConnections() { sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(on_open)); }
};

// At rest a pass costs next to nothing: with the log unchanged, or no log
// at all, it opens no connection (the search index's own, kept from the
// first pass, reads one version number); what changes is still taken.
TEST(Tracker, APassThatFindsNothingNewOpensNothing) {
  for (const bool with_log : {true, false}) {
    SCOPED_TRACE(with_log ? "following a log" : "with no log");
    Fixture f;
    if (with_log) f.app->roots = {f.install.root};
    f.tracker.pass();
    f.tracker.pass();
    const std::int64_t stored = f.events();
    {
      OpenedConnections opened;
      for (int i = 0; i < 3; ++i) f.tracker.pass();
      EXPECT_EQ(opened.count, 0);
    }
    if (!with_log) continue;
    testing::append_file(f.install.live, line(3));
    f.tracker.pass();
    EXPECT_EQ(f.events(), stored + 1);
    EXPECT_EQ(number(f.state.db_path, "SELECT COUNT(*) FROM game_events_search"), stored + 1);
  }
}

TEST(Tracker, FirstPassFollowsTheLogAndImportsOneArchive) {
  Fixture f;
  f.install.archive("a", 2, f.install.live);
  f.install.archive("b", 3, f.install.live);
  f.state.tracker->update([&](TrackerFields& t) {
    t.log_path = f.install.live;
    t.current_session_id = 99;
    t.last_error = "old";
  });
  EXPECT_EQ(f.tracker.pass(), 100ms);  // an archive still waits
  TrackerFields t = f.fields();
  EXPECT_TRUE(t.monitoring);
  EXPECT_FALSE(t.last_error);
  EXPECT_NE(t.current_session_id, 99);
  EXPECT_EQ(t.queued_backups, 1u);
  EXPECT_TRUE(t.indexing);
  EXPECT_EQ(t.indexed_sessions, 2u);  // the live session and one archive
  EXPECT_EQ(f.app->payloads(), std::vector<std::string>{"2"});
  // what the page sees while archives are indexed
  GameplayStatus status = read_gameplay_status(*f.state.tracker);
  EXPECT_TRUE(status.available && status.monitoring && status.indexing);
  EXPECT_EQ(status.log_path, f.install.live.string());
  EXPECT_EQ(status.channel, "LIVE");
  EXPECT_EQ(status.current_session_id, t.current_session_id);
  EXPECT_EQ(status.indexed_sessions, 2u);
  EXPECT_EQ(status.queued_backups, 1u);
  EXPECT_EQ(status.last_event_at, "2025-07-11T19:00:02.000Z");
  EXPECT_FALSE(status.last_error);

  f.now += 100ms;  // the last import of a run is announced even within 3 s
  EXPECT_EQ(f.tracker.pass(), 1000ms);
  EXPECT_EQ(f.app->payloads(), (std::vector<std::string>{"2", "0"}));
  t = f.fields();
  EXPECT_EQ(t.queued_backups, 0u);
  EXPECT_FALSE(t.indexing);
  EXPECT_EQ(t.indexed_sessions, 3u);
  EXPECT_EQ(f.events(), 2 + 2 + 3);

  // after an error: the log turns into something that cannot be read
  fs::remove(f.install.live);
  fs::create_directory(f.install.live);
  f.now += 1s;
  f.tracker.pass();
  status = read_gameplay_status(*f.state.tracker);
  EXPECT_TRUE(status.available);  // the path exists, as a folder
  EXPECT_FALSE(status.indexing);
  EXPECT_EQ(status.queued_backups, 0u);
  EXPECT_TRUE(status.last_error && !status.last_error->empty());
}

TEST(Tracker, LiveEventsAreAnnouncedAtMostEveryThreeSeconds) {
  Fixture f;
  f.app->roots = {f.install.root};  // found by discovery
  f.tracker.pass();
  testing::append_file(f.install.live, line(3));
  f.now += 1s;
  f.tracker.pass();
  testing::append_file(f.install.live, line(4));
  f.now += 2s;  // 3 s after the first
  f.tracker.pass();
  EXPECT_EQ(f.app->payloads(), (std::vector<std::string>{"2", "1"}));
  f.now += 10s;
  f.tracker.pass();  // nothing new: nothing sent
  EXPECT_EQ(f.app->payloads().size(), 2u);
  EXPECT_EQ(f.events(), 4);
}

TEST(Tracker, NoLogFoundDropsTheRequest) {
  Fixture f;
  f.state.tracker->update([](TrackerFields& t) { t.rescan_requested = true; });
  EXPECT_EQ(f.tracker.pass(), 1000ms);
  TrackerFields t = f.fields();
  EXPECT_FALSE(t.monitoring);
  EXPECT_EQ(t.last_error, std::string(kLogNotFound));
  EXPECT_FALSE(t.rescan_requested);
  EXPECT_FALSE(t.log_path);
}

TEST(Tracker, RescanRequestRebuildsTheQueueWithoutImportedLogs) {
  Fixture f;
  f.app->roots = {f.install.root};
  for (const char* name : {"a", "b", "c"}) f.install.archive(name, 1, f.install.live);
  f.tracker.pass();
  EXPECT_EQ(f.tracker.queued(), 2u);
  f.install.archive("d", 1, f.install.live);
  ASSERT_TRUE(rescan_game_logs(f.state).ok());
  f.now += 100ms;
  f.tracker.pass();  // rebuilt: two left of a, b, c plus d; one imported
  EXPECT_EQ(f.tracker.queued(), 2u);
  EXPECT_EQ(f.fields().queued_backups, 2u);
  while (f.tracker.queued() > 0) f.tracker.pass();
  EXPECT_EQ(number(f.state.db_path, "SELECT COUNT(*) FROM game_sessions WHERE imported = 1"), 4);
}

TEST(Tracker, AnImportThatFindsItsLogStoredSendsNothing) {
  Fixture f;
  f.app->roots = {f.install.root};
  f.install.archive("a", 1, f.install.live);
  f.install.archive("b", 1, f.install.live);
  f.tracker.pass();  // live log + one archive
  const auto before = f.app->sent().size();
  // the other archive gets imported behind the tracker's back
  for (const fs::path& p : list_backups(f.install.live)) (void)import_archived_log(f.state, p);
  f.state.tracker->update([](TrackerFields& t) { t.indexed_sessions = 77; });
  f.now += 10s;
  f.tracker.pass();
  EXPECT_EQ(f.app->sent().size(), before);
  EXPECT_EQ(f.fields().indexed_sessions, 77u);  // not refreshed
  EXPECT_EQ(f.fields().queued_backups, 0u);
}

TEST(Tracker, SwitchingChannelsRebuildsFromTheNewFolder) {
  Fixture f;
  const fs::path ptu = f.install.live.parent_path().parent_path() / "PTU" / "Game.log";
  testing::write_file(ptu, line(50));
  f.install.archive("live-1", 1, f.install.live);
  f.install.archive("live-2", 1, f.install.live);
  f.install.archive("ptu-1", 1, ptu);
  ASSERT_TRUE(set_game_log_path(f.state, f.install.live.string()).ok());
  f.tracker.pass();
  EXPECT_EQ(f.tracker.queued(), 1u);
  ASSERT_TRUE(set_game_log_path(f.state, "  " + ptu.parent_path().string() + "  ").ok());
  f.now += 100ms;
  f.tracker.pass();  // queue emptied, rebuilt from PTU's folder, its one archive imported
  EXPECT_EQ(f.tracker.queued(), 0u);
  EXPECT_EQ(f.fields().log_path, ptu);
  EXPECT_EQ(number(f.state.db_path,
                   "SELECT COUNT(*) FROM game_sessions WHERE source_name = 'ptu-1.log'"), 1);
  // of LIVE's two archives only the one imported before the switch
  EXPECT_EQ(number(f.state.db_path,
                   "SELECT COUNT(*) FROM game_sessions WHERE source_name LIKE 'live-%'"), 1);
}

TEST(Tracker, AConfiguredLogThatIsGoneFallsBackToDiscovery) {
  Fixture f;
  f.app->roots = {f.install.root};
  f.state.tracker->update([&](TrackerFields& t) { t.log_path = f.dir.path() / "gone" / "Game.log"; });
  f.tracker.pass();
  EXPECT_EQ(f.fields().log_path, f.install.live);
  EXPECT_TRUE(f.fields().monitoring);
}

TEST(Tracker, ABrokenLockOnlySkipsWrites) {
  Fixture f;
  f.app->roots = {f.install.root};
  EXPECT_ANY_THROW(f.state.tracker->update([](TrackerFields&) { throw 1; }));
  f.tracker.pass();  // still follows the discovered log
  EXPECT_EQ(f.events(), 2);
  EXPECT_EQ(rescan_game_logs(f.state).error(), kTrackerUnavailable);
}

// The tracker never holds its lock across database work: the state stays
// readable while the database is locked for longer than the busy timeout.
TEST(Tracker, StateStaysReadableWhileTheDatabaseIsLocked) {
  Fixture f;
  f.app->roots = {f.install.root};
  auto blocker = open_connection(f.state.db_path);
  ASSERT_TRUE(blocker->exec("BEGIN IMMEDIATE").ok());
  std::thread pass([&] { f.tracker.pass(); });
  std::this_thread::sleep_for(300ms);
  // a read that waited for the pass would take most of the 5 s busy timeout
  constexpr auto kQuickRead = 1s;
  for (int i = 0; i < 20; ++i) {
    const auto start = Clock::now();
    EXPECT_TRUE(read_gameplay_status(*f.state.tracker).monitoring);
    EXPECT_LT(Clock::now() - start, kQuickRead);
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_TRUE(blocker->exec("COMMIT").ok());
  pass.join();
}

// The real loop on its own thread, against a log that grows while it runs.
TEST(TrackerThread, FollowsAGrowingLogAndANewLaunch) {
  Fixture f;
  f.app->roots = {f.install.root};
  std::jthread loop([&](std::stop_token stop) { tracker_loop(f.app, f.state, stop); });

  int written = 2;
  for (int i = 0; i < 30; ++i) {  // three seconds of writing, a line and a half line
    testing::append_file(f.install.live, line(10 + i, "grow") + "<2025-07-11T19:59:59.000Z> [No");
    ++written;
    std::this_thread::sleep_for(50ms);
    testing::append_file(f.install.live, "tice] <Ev> half\n");
    ++written;
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_TRUE(wait_for([&] { return f.events() == written; }, [&] { return f.events(); }))
      << f.events() << " of " << written;
  EXPECT_EQ(number(f.state.db_path,
                   "SELECT COUNT(DISTINCT summary || occurred_at) FROM game_events"), 2 + 30 + 1);
  const auto sent = f.app->sent();
  for (std::size_t i = 1; i < sent.size(); ++i) EXPECT_GE(sent[i].at - sent[i - 1].at, 2900ms);

  f.install.archive("old", 3, f.install.live);
  ASSERT_TRUE(rescan_game_logs(f.state).ok());
  EXPECT_TRUE(wait_for([&] {
    return number(f.state.db_path, "SELECT COUNT(*) FROM game_sessions WHERE imported = 1") == 1;
  }));

  const auto first_session = f.fields().current_session_id;
  testing::write_file(f.install.live, "<2025-07-12T08:00:00.000Z> [Notice] <Ev> next launch\n");
  EXPECT_TRUE(wait_for([&] {
    const auto now = f.fields().current_session_id;
    return now && now != first_session;
  }));
  EXPECT_EQ(number(f.state.db_path, "SELECT COUNT(*) FROM game_sessions WHERE imported = 0"), 2);
  loop.request_stop();
}

// The game, at its next start, moves its log into logbackups, with what it
// wrote after the tracker's last pass, and writes a new Game.log: still one
// session per launch, every line stored once.
TEST(TrackerThread, AMovedLogThatWasFollowedLiveStaysOneSession) {
  const std::string log = testing::read_file(KELDRA_FIXTURES_DIR "/live-4.2-wine.log");
  const std::size_t read_live = log.find('\n', log.size() / 2) + 1;
  const std::string next_launch = "<2025-07-12T08:00:00.000Z> [Notice] <Ev> next launch\n";
  const char* kSession =
      "SELECT line_count || ' ' || event_count || ' ' || last_offset || ' ' || "
      "COALESCE(ended_at, 'open') || ' ' || (SELECT group_concat(raw_sanitized, '|') FROM "
      "(SELECT raw_sanitized FROM game_events WHERE session_id = s.id ORDER BY id)) "
      "FROM game_sessions s ORDER BY id";
  const auto summary = [](const GameplayState& state) {
    auto snapshot = query_snapshot(state, std::nullopt, std::nullopt, std::nullopt, 0, 100);
    std::string json;
    if (snapshot) serialize_gameplay_summary(snapshot->summary, json);
    return snapshot ? json : snapshot.error();
  };

  // Each launch's log ingested once.
  TempDir once_dir;
  const GameplayState reference = testing::make_store(once_dir.path());
  const fs::path reference_log = once_dir.path() / "LIVE" / "Game.log";
  for (const std::string& launch : {log, next_launch}) {
    testing::write_file(reference_log, launch);
    ASSERT_TRUE(process_live_log(reference, reference_log).ok());
  }

  Fixture f;
  f.app->roots = {f.install.root};
  const fs::path& live = f.install.live;
  testing::write_file(live, log.substr(0, read_live));
  std::jthread loop([&](std::stop_token stop) { tracker_loop(f.app, f.state, stop); });
  ASSERT_TRUE(wait_for([&] {
    return number(f.state.db_path, "SELECT last_offset FROM game_sessions") ==
           static_cast<std::int64_t>(read_live);
  }));

  const fs::path moved =
      live.parent_path() / "logbackups" / "Game Build(9906550) 11 Jul 25 (21 35 18).log";
  fs::create_directories(moved.parent_path());
  fs::rename(live, moved);
  testing::append_file(moved, log.substr(read_live));  // never seen by the tracker
  ASSERT_TRUE(wait_for([&] { return f.fields().last_error == std::string(kLogNotFound); }));
  testing::write_file(live, next_launch);
  ASSERT_TRUE(wait_for(
      [&] {
        return number(f.state.db_path, "SELECT COUNT(*) FROM game_log_links") == 1 &&
               number(f.state.db_path, "SELECT SUM(line_count) FROM game_sessions") ==
                   number(reference.db_path, "SELECT SUM(line_count) FROM game_sessions");
      },
      [&] { return number(f.state.db_path, "SELECT SUM(line_count) FROM game_sessions"); }));
  loop.request_stop();
  loop.join();

  EXPECT_EQ(number(f.state.db_path, "SELECT COUNT(*) FROM game_sessions WHERE imported = 1"), 0);
  EXPECT_EQ(testing::texts(f.state.db_path, kSession), testing::texts(reference.db_path, kSession));
  EXPECT_EQ(summary(f.state), summary(reference));
  EXPECT_EQ(f.app->payloads().back(), "0");  // announced as any import

  // The next start of the program finds nothing to import. It may first end
  // the search index's fill, in batches bounded by time, so fewer events each
  // on a busy machine: every such pass imports nothing either.
  Tracker restarted{f.app, GameplayState{f.state.db_path, std::make_shared<TrackerState>()},
                    [&] { return f.now; }};
  std::chrono::milliseconds next = restarted.pass();
  for (int filling = 0; next != 1000ms && filling < 10000; ++filling) {
    ASSERT_EQ(restarted.queued(), 0u);
    next = restarted.pass();
  }
  EXPECT_EQ(next, 1000ms);
  EXPECT_EQ(restarted.queued(), 0u);
  EXPECT_EQ(number(f.state.db_path, "SELECT COUNT(*) FROM game_sessions"), 2);
}

}  // namespace
}  // namespace keldra

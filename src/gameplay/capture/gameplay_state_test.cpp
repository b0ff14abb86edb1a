/*
 * Opens the store through a fixed data folder and checks what starting capture guarantees. It
 * covers the file modes, the schema and journal mode on first start, the settings each new
 * connection applies, that a second start keeps schema and rows, the log path setting's round
 * trip, the session count falling to zero, a broken tracker lock, and the error text of start
 * failures.
 */
#include "gameplay/capture/gameplay_state.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "gameplay/capture/ingest_test_util.h"

#include <fstream>
#include <stdexcept>

namespace keldra {
namespace {

namespace fs = std::filesystem;

using testing::TempDir;

// An AppHandle whose data folder is a fixed result, either a path or an error; the other virtual
// methods keep the base defaults.
class FixedFolder : public AppHandle {
 public:
  explicit FixedFolder(Result<fs::path> folder) : folder_(std::move(folder)) {}
  Result<fs::path> data_folder() const override { return folder_; }

 private:
  Result<fs::path> folder_;
};

// Passes a null starter, which open_store skips, so no tracker thread runs.
Result<GameplayState> open_in(const fs::path& folder) {
  return open_store(FixedFolder(folder), nullptr);
}

// Returns the first column of the first row; the query is assumed to give at least one row.
std::int64_t scalar(const fs::path& db_path, const char* sql) {
  auto db = open_connection(db_path);
  auto stmt = db->prepare(sql);
  EXPECT_OK(stmt);
  EXPECT_TRUE(*stmt->step());
  return stmt->int64(0);
}

// Joins every schema statement ordered by name, so the schemas of two opens can be compared as
// plain strings.
std::string schema_text(const fs::path& db_path) {
  auto db = open_connection(db_path);
  auto stmt = db->prepare("SELECT group_concat(sql, ';') FROM (SELECT sql FROM sqlite_master ORDER BY name)");
  EXPECT_TRUE(*stmt->step());
  return stmt->text(0);
}

void add_session(const fs::path& db_path, const std::string& key) {
  auto db = open_connection(db_path);
  auto stmt = db->prepare(
      "INSERT INTO game_sessions (source_key, source_path, source_name, channel, started_at, "
      "created_at) VALUES (?1, '/x/Game.log', 'Game.log', 'LIVE', 't', 't')");
  stmt->bind(1, key);
  ASSERT_TRUE(stmt->run().ok());
}

// Keeps only the permission bits. A missing file gives 0, so it fails the 0600 check instead of
// passing it.
mode_t mode_of(const fs::path& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Another user of the machine may read neither the history nor its journal.
TEST(Database, TheHistoryFilesAreThisUsersAlone) {
  // The second pass first creates the database and both journal files with mode 0644, to check
  // that opening narrows existing files too.
  for (const bool left_by_an_older_version : {false, true}) {
    TempDir tmp;
    const fs::path db = tmp.path() / "gameplay.sqlite3";
    if (left_by_an_older_version) {
      for (const char* suffix : {"", "-wal", "-shm"}) {
        std::ofstream(db.string() + suffix);
        fs::permissions(db.string() + suffix, fs::perms(0644));
      }
    }
    auto state = open_in(tmp.path());
    ASSERT_OK(state);
    auto db_handle = open_connection(db);  // an open reader keeps -wal and -shm in place
    ASSERT_TRUE(db_handle.ok());
    ASSERT_TRUE(db_handle->exec("SELECT COUNT(*) FROM game_sessions;").ok());
    // The write goes through the journal files, so they exist when their modes are checked.
    add_session(db, "written");
    for (const char* suffix : {"", "-wal", "-shm"}) {
      EXPECT_EQ(mode_of(db.string() + suffix), 0600u) << suffix << (left_by_an_older_version ? " (old)" : "");
    }
  }
}

// sqlite3_libversion_number encodes 3.46.0 as 3046000.
TEST(Database, PinnedSqliteVersion) { EXPECT_GE(sqlite3_libversion_number(), 3046000); }

TEST(Database, FirstStartCreatesEverything) {
  TempDir tmp;
  // None of these folders exist yet, so open_store must create the whole chain.
  const fs::path folder = tmp.path() / "a" / "b" / "app.keldra.Keldra";
  bool started = false;
  auto state = open_store(FixedFolder(folder), [&](const GameplayState& s) {
    started = true;
    EXPECT_EQ(s.db_path, folder / "gameplay.sqlite3");
  });
  ASSERT_OK(state);
  EXPECT_TRUE(started);
  EXPECT_TRUE(fs::is_regular_file(folder / "gameplay.sqlite3"));
  // Three tables, four indexes and the link table make eight names.
  EXPECT_EQ(scalar(state->db_path,
                   "SELECT COUNT(*) FROM sqlite_master WHERE name IN ('settings', 'game_sessions', "
                   "'game_events', 'idx_game_events_session_time', 'idx_game_events_category_time', "
                   "'idx_game_events_type', 'idx_game_sessions_started', 'game_log_links')"),
            8);
  auto fields = state->tracker->read();
  ASSERT_TRUE(fields);
  EXPECT_FALSE(fields->log_path);
  EXPECT_EQ(fields->indexed_sessions, 0u);
  EXPECT_FALSE(fields->monitoring || fields->indexing || fields->rescan_requested);

  auto db = open_connection(state->db_path);
  auto mode = db->prepare("PRAGMA journal_mode");
  ASSERT_TRUE(*mode->step());
  // The journal mode is stored in the database file, so a fresh connection still reports wal.
  EXPECT_EQ(mode->text(0), "wal");
}

TEST(Database, EveryConnectionFollowsTheOpeningRule) {
  TempDir tmp;
  auto state = open_in(tmp.path());
  ASSERT_TRUE(state.ok());
  // foreign_keys is a per-connection setting, so a new connection reporting 1 shows that
  // open_connection sets it each time.
  EXPECT_EQ(scalar(state->db_path, "PRAGMA foreign_keys"), 1);
  EXPECT_EQ(scalar(state->db_path, "PRAGMA synchronous"), 2);  // FULL
  auto db = open_connection(state->db_path);
  auto orphan = db->prepare(
      "INSERT INTO game_events (session_id, occurred_at, severity, category, event_type, title, "
      "summary, details_json, raw_sanitized) VALUES (999, 't', 'Info', 'Other', 'x', '', '', '{}', '')");
  auto rc = orphan->run();
  ASSERT_FALSE(rc.ok());
  EXPECT_EQ(rc.error(), "FOREIGN KEY constraint failed");
  EXPECT_EQ(sqlite3_busy_timeout(db->get(), 5000), SQLITE_OK);
}

TEST(Database, SecondStartKeepsSchemaAndRows) {
  TempDir tmp;
  auto first = open_in(tmp.path());
  ASSERT_TRUE(first.ok());
  add_session(first->db_path, "live:a");
  const std::string schema = schema_text(first->db_path);
  // The second open runs the schema again, and the identical text shows that this changes nothing
  // in an existing database.
  auto second = open_in(tmp.path());
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(schema_text(second->db_path), schema);
  // open_store refreshes the session count, so the row added earlier shows up in the new tracker
  // state.
  EXPECT_EQ(second->tracker->read()->indexed_sessions, 1u);
}

TEST(Database, LogPathSetting) {
  TempDir tmp;
  auto state = open_in(tmp.path());
  ASSERT_TRUE(state.ok());
  const fs::path db = state->db_path;
  EXPECT_FALSE(read_log_path_setting(db));
  ASSERT_TRUE(save_log_path_setting(db, "/games/LIVE/Game.log").ok());
  ASSERT_TRUE(save_log_path_setting(db, "/games/PTU/Game.log").ok());
  // The second save replaces the first rather than adding a row.
  EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM settings"), 1);
  EXPECT_EQ(read_log_path_setting(db), fs::path("/games/PTU/Game.log"));
  auto reopened = open_in(tmp.path());
  EXPECT_EQ(reopened->tracker->read()->log_path, fs::path("/games/PTU/Game.log"));

  // A byte that is not valid UTF-8 comes back as the Unicode replacement character.
  ASSERT_TRUE(save_log_path_setting(db, "/games/\xFF/Game.log").ok());
  EXPECT_EQ(read_log_path_setting(db), fs::path("/games/\xEF\xBF\xBD/Game.log"));

  ASSERT_TRUE(save_log_path_setting(db, "").ok());
  EXPECT_EQ(read_log_path_setting(db), fs::path(""));  // configured, but empty

  auto conn = open_connection(db);
  ASSERT_TRUE(conn->exec("UPDATE settings SET value = x'2f78'").ok());
  EXPECT_FALSE(read_log_path_setting(db));  // not text: no path
}

TEST(Database, SessionCountFallsToZeroOnFailure) {
  TempDir tmp;
  auto state = open_in(tmp.path());
  ASSERT_TRUE(state.ok());
  add_session(state->db_path, "live:a");
  refresh_session_count(*state);
  EXPECT_EQ(state->tracker->read()->indexed_sessions, 1u);
  auto db = open_connection(state->db_path);
  // With the table renamed, the count query fails, and count_sessions falls back to 0.
  ASSERT_TRUE(db->exec("ALTER TABLE game_sessions RENAME TO moved").ok());
  refresh_session_count(*state);
  EXPECT_EQ(state->tracker->read()->indexed_sessions, 0u);
}

TEST(Database, BrokenLockSkipsTheCount) {
  TempDir tmp;
  auto state = open_in(tmp.path());
  ASSERT_TRUE(state.ok());
  // A callback that throws inside update leaves the lock broken, after which read() returns
  // nothing.
  EXPECT_THROW(state->tracker->update([](TrackerFields&) { throw std::runtime_error("died"); }),
               std::runtime_error);
  refresh_session_count(*state);  // must neither throw nor write
  EXPECT_TRUE(state->tracker->broken());
  EXPECT_FALSE(state->tracker->read());
}

TEST(Database, StartFailuresCarryTheirText) {
  TempDir tmp;
  // The resolver's error text reaches the caller unchanged.
  auto unresolved = open_store(FixedFolder(Error{"no data folder"}), nullptr);
  ASSERT_FALSE(unresolved.ok());
  EXPECT_EQ(unresolved.error(), "no data folder");

  std::ofstream(tmp.path() / "file") << "x";
  // A regular file in the middle of the path makes folder creation fail.
  auto blocked = open_in(tmp.path() / "file" / "app");
  ASSERT_FALSE(blocked.ok());
  EXPECT_FALSE(blocked.error().empty());

  fs::create_directories(tmp.path() / "db" / "gameplay.sqlite3");  // a folder where the file goes
  auto unopenable = open_in(tmp.path() / "db");
  ASSERT_FALSE(unopenable.ok());
  EXPECT_FALSE(unopenable.error().empty());
}

}  // namespace
}  // namespace keldra

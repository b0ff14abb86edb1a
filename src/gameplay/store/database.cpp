/*
 * Opens SQLite connections to the gameplay database and sets up its schema. open_connection
 * applies the shared open flags, a busy timeout, foreign key enforcement and the search tokenizer
 * to each connection. run_schema creates the tables and indexes when they are missing, then the
 * search index, which needs game_events to exist first. The log path setting is read and written
 * through a connection of its own for each call.
 */
#include "gameplay/store/database.h"

#include <string>
#include <system_error>

#include "base/text.h"
#include "gameplay/store/event_vocabulary.h"
#include "gameplay/store/search_index.h"
#include "gameplay/store/search_tokenizer.h"

namespace keldra {
namespace {

// NOMUTEX turns off SQLite's serialization of each connection, so a Connection must not be used by
// two threads at once. URI allows "file:" style paths.
constexpr int kOpenFlags =
    SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
// Fixes the combined flag value at compile time, so any change to the flags above breaks the build
// until this is updated.
static_assert(kOpenFlags == 0x8046);

// Every table and index uses IF NOT EXISTS, so running this on an existing database leaves its
// objects as they are. The two partial indexes splice in the sql:: expressions as their WHERE
// clauses. SQLite uses a partial index only for a query whose WHERE implies that condition.
const std::string kSchema = R"sql(
PRAGMA journal_mode=WAL;
PRAGMA synchronous=NORMAL;
CREATE TABLE IF NOT EXISTS settings (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS game_sessions (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  source_key TEXT NOT NULL UNIQUE,
  source_path TEXT NOT NULL,
  source_name TEXT NOT NULL,
  channel TEXT NOT NULL,
  build TEXT,
  started_at TEXT NOT NULL,
  ended_at TEXT,
  imported INTEGER NOT NULL DEFAULT 0,
  last_offset INTEGER NOT NULL DEFAULT 0,
  line_count INTEGER NOT NULL DEFAULT 0,
  event_count INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS game_events (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  session_id INTEGER NOT NULL REFERENCES game_sessions(id) ON DELETE CASCADE,
  occurred_at TEXT NOT NULL,
  severity TEXT NOT NULL,
  category TEXT NOT NULL,
  event_type TEXT NOT NULL,
  title TEXT NOT NULL,
  summary TEXT NOT NULL,
  details_json TEXT NOT NULL,
  raw_sanitized TEXT NOT NULL,
  amount REAL,
  quantity REAL,
  location TEXT,
  item TEXT,
  mission_id TEXT,
  objective_id TEXT
);
-- Archived copies of launches followed live: their lines went into that session.
CREATE TABLE IF NOT EXISTS game_log_links (
  backup_key TEXT PRIMARY KEY,
  session_id INTEGER NOT NULL REFERENCES game_sessions(id) ON DELETE CASCADE
);
CREATE INDEX IF NOT EXISTS idx_game_events_session_time ON game_events(session_id, occurred_at DESC);
CREATE INDEX IF NOT EXISTS idx_game_events_category_time ON game_events(category, occurred_at DESC);
CREATE INDEX IF NOT EXISTS idx_game_events_type ON game_events(event_type);
CREATE INDEX IF NOT EXISTS idx_game_sessions_started ON game_sessions(started_at DESC);
-- For the history queries on large histories: the event page in time order, and
-- covering indexes (session last, for the session scope) for the summary and
-- each drill-down metric.
CREATE INDEX IF NOT EXISTS idx_game_events_time ON game_events(occurred_at);
CREATE INDEX IF NOT EXISTS idx_game_events_category ON game_events(category);
CREATE INDEX IF NOT EXISTS idx_game_events_type_detail
  ON game_events(event_type, amount, item, location, mission_id, title, occurred_at, session_id);
CREATE INDEX IF NOT EXISTS idx_game_events_category_detail
  ON game_events(category, event_type, location, amount, occurred_at, session_id);
CREATE INDEX IF NOT EXISTS idx_game_events_location_detail
  ON game_events(location, category, amount, occurred_at, session_id);
CREATE INDEX IF NOT EXISTS idx_game_events_gameplay
  ON game_events(category, occurred_at, amount, session_id)
  WHERE )sql" + sql::kGameplayEvent + R"sql(;
CREATE INDEX IF NOT EXISTS idx_game_events_disconnects ON game_events(session_id)
  WHERE )sql" + sql::kDisconnect + R"sql(;
)sql";

}  // namespace

Result<Connection> open_connection(const std::filesystem::path& db_path) {
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(db_path.c_str(), &raw, kOpenFlags, nullptr);
  Connection db(raw);  // closes even a handle that failed to open
  // When sqlite3_open_v2 could not allocate a handle, raw stays null and only the return code has
  // text. Otherwise the handle's own message is more specific.
  if (rc != SQLITE_OK) return Error{raw ? db.error_text() : sqlite3_errstr(rc)};
  // A statement that meets a lock held by another connection retries for up to 5000 ms before it
  // fails as busy.
  sqlite3_busy_timeout(raw, 5000);
  // SQLite turns foreign keys on per connection, so without this the ON DELETE CASCADE rules in
  // the schema do nothing.
  TRY(db.exec("PRAGMA foreign_keys=ON;"));
  // The search index's tokenizer is registered on every connection before any statement can touch
  // the index.
  TRY(register_search_tokenizer(db));
  return db;
}

// The schema must run before ensure_search_index, because the index and its triggers are built on
// game_events. A schema error returns at once and skips the index.
Status run_schema(Connection& db) {
  if (auto schema = db.exec(kSchema.c_str()); !schema) return schema;
  return ensure_search_index(db);
}

// Any failure gives nullopt: the open, the prepare, a step error, no row, or a value that is not
// text. A missing setting and a broken database therefore look the same to the caller.
std::optional<std::filesystem::path> read_log_path_setting(const std::filesystem::path& db_path) {
  auto db = open_connection(db_path);
  if (!db) return std::nullopt;
  auto stmt = db->prepare("SELECT value FROM settings WHERE key = 'game_log_path'");
  if (!stmt) return std::nullopt;
  auto row = stmt->step();
  if (!row || !*row || stmt->type(0) != SQLITE_TEXT) return std::nullopt;
  return std::filesystem::path(stmt->text(0));
}

Status save_log_path_setting(const std::filesystem::path& db_path,
                             const std::filesystem::path& log_path) {
  auto db = open_connection(db_path);
  TRY(db);
  // An upsert: the first save inserts the row, and later saves replace the value under the same
  // key.
  auto stmt = db->prepare(
      "INSERT INTO settings (key, value) VALUES ('game_log_path', ?1) "
      "ON CONFLICT(key) DO UPDATE SET value = excluded.value");
  TRY(stmt);
  stmt->bind(1, path_text(log_path));
  return stmt->run();
}

}  // namespace keldra

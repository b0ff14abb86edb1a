/*
 * Finds the archived logs beside a log file, tells which of them are already stored, and imports
 * them one at a time into the gameplay database. list_backups orders the folder's log entries
 * newest first, pending_backups filters that list through is_not_imported, and import_archived_log
 * is then called for each path. All three rely on one identity per archive, backup_source_key,
 * tested by a single query against both sessions and launch links. An import either links the copy
 * to a launch followed live or stores it as a session of its own under that key.
 */
#include "gameplay/capture/archive_import.h"

#include <algorithm>
#include <optional>
#include <system_error>

#include "base/text.h"
#include "gameplay/capture/ingest.h"
#include "gameplay/capture/log_link.h"
#include "gameplay/capture/patterns.h"

namespace keldra {
namespace {

// Imported as a session of its own, or linked to the launch it was followed as.
constexpr const char* kImportedTest =
    "SELECT 1 FROM game_sessions WHERE source_key = ?1 "
    "UNION ALL SELECT 1 FROM game_log_links WHERE backup_key = ?1";

// The part of the name after its last ".", none when that "." starts the name.
bool has_log_extension(const std::filesystem::path& entry) {
  const std::string name = entry.filename().native();
  const auto dot = name.rfind('.');
  // A name like ".log" has its dot at 0 and counts as having no extension; "x.log." has an empty
  // extension and fails the compare below.
  if (dot == std::string::npos || dot == 0) return false;
  const std::string_view ext = std::string_view(name).substr(dot + 1);
  return is_valid_utf8(ext) && ascii_lower(ext) == "log";
}

// Row, no row, or the database's error text.
Result<bool> has_session(Connection& db, const std::string& key) {
  auto stmt = db.prepare(kImportedTest);
  TRY(stmt);
  stmt->bind(1, key);
  return stmt->step();
}

}  // namespace

std::string backup_source_key(const std::filesystem::path& path, const LogFileInfo& info) {
  return "backup:" + path_text(path) + ":" + std::to_string(info.size) + ":" +
         system_time_rfc3339(info.modified);
}

std::vector<std::filesystem::path> list_backups(const std::filesystem::path& log_path) {
  struct Entry {
    std::filesystem::path path;
    std::optional<FileTime> modified;
  };
  std::vector<Entry> entries;
  const std::filesystem::path folder = log_path.parent_path();
  // A bare file name has no parent folder; nothing is listed rather than a relative logbackups
  // folder.
  if (folder.empty()) return {};
  std::error_code ec;
  std::filesystem::directory_iterator it(folder / "logbackups", ec);
  // An error ends the listing quietly, whether from opening or from any increment, keeping the
  // entries gathered so far.
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (!has_log_extension(it->path())) continue;
    auto info = read_log_file_info(it->path());
    // An entry whose metadata cannot be read, such as a dangling link, is still listed, only
    // without a time.
    entries.push_back({it->path(), info ? std::optional(info->modified) : std::nullopt});
  }
  // Ascending and stable with unreadable times lowest, then reversed.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& a, const Entry& b) { return a.modified < b.modified; });
  std::vector<std::filesystem::path> newest_first;
  for (auto e = entries.rbegin(); e != entries.rend(); ++e) newest_first.push_back(e->path);
  return newest_first;
}

bool is_not_imported(Connection& db, const std::filesystem::path& path) {
  auto info = read_log_file_info(path);
  // Without metadata no key can be built, so the path is not queued.
  if (!info) return false;
  auto row = has_session(db, backup_source_key(path, *info));
  return !row || !*row;
}

std::deque<std::filesystem::path> pending_backups(const GameplayState& state,
                                                  const std::vector<std::filesystem::path>& backups) {
  auto db = open_connection(state.db_path);
  // import_archived_log opens the same database and would return its error for each queued path.
  if (!db) return {backups.begin(), backups.end()};
  std::deque<std::filesystem::path> queue;
  for (const auto& path : backups)
    if (is_not_imported(*db, path)) queue.push_back(path);
  return queue;
}

Result<bool> import_archived_log(const GameplayState& state, const std::filesystem::path& path) {
  auto info = read_log_file_info(path);
  TRY(info);
  const std::string modified = system_time_rfc3339(info->modified);
  const std::string key = backup_source_key(path, *info);

  auto db = open_connection(state.db_path);
  TRY(db);
  auto imported = has_session(*db, key);
  TRY(imported);
  // Already a session or linked to a launch: false, and nothing is written.
  if (*imported) return false;

  const std::optional<std::string> stamp = first_timestamp(path);
  // Only a log with a timestamp can match a followed launch; one without becomes a session of its
  // own, started at its last-write time.
  if (stamp) {
    auto launch = find_followed_launch(*db, path, *stamp);
    TRY(launch);
    if (*launch) {
      if (auto linked = link_to_followed_launch(*db, path, key, **launch); !linked)
        return Error{linked.error()};
      return true;
    }
  }

  SessionRow row{key,
                 path_text(path),
                 log_source_name(path, "Archived Game.log"),
                 channel_for(path),
                 build_for(path),
                 stamp.value_or(modified),
                 /*imported=*/true};
  auto id = insert_session(*db, row);  // committed at once: the key now exists
  TRY(id);
  // Reads from offset 0, so the whole file is ingested.
  auto outcome = ingest_lines(*db, path, *id, 0);
  TRY(outcome);
  if (auto closed = end_session(*db, *id, outcome->last_occurred_at); !closed)
    return Error{closed.error()};
  return true;
}

}  // namespace keldra

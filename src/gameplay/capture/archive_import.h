#pragma once
// Importing the archived logs of the `logbackups` folder beside Game.log, each
// once, as finished sessions.

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "base/result.h"
#include "gameplay/capture/gameplay_state.h"
#include "gameplay/capture/log_file.h"
#include "gameplay/store/sqlite.h"

namespace keldra {

// "backup:" + the path as text + ":" + size in bytes + ":" + last-write time:
// a copy that differs in any of them is another archive.
std::string backup_source_key(const std::filesystem::path& path, const LogFileInfo& info);

// Entries of the "logbackups" folder beside `log_path` whose extension is
// "log" in any letter case, newest last-write time first (unreadable times
// last; equal times in the reverse of the folder's order). Empty when the
// folder is missing or cannot be listed.
std::vector<std::filesystem::path> list_backups(const std::filesystem::path& log_path);

// True when `path` still needs importing: its metadata can be read and its
// backup key is neither a session's nor linked to a followed launch (a
// database error counts as not imported).
bool is_not_imported(Connection& db, const std::filesystem::path& path);

// The paths of `backups` not imported yet, in their order; all of them when
// the database cannot be opened.
std::deque<std::filesystem::path> pending_backups(const GameplayState& state,
                                                  const std::vector<std::filesystem::path>& backups);

// Imports one archived log. The copy of a launch followed live
// (find_followed_launch) only adds its unread tail to that session, linked in
// the same transaction. Any other log gets its session row first (so it is
// never imported twice, even when the rest fails), then its complete lines,
// then ended_at. true: imported; false: already imported, nothing written;
// else the operating system's or the database's error text.
Result<bool> import_archived_log(const GameplayState& state, const std::filesystem::path& path);

}  // namespace keldra

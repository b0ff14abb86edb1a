#pragma once
// The gameplay database "gameplay.sqlite3": how every connection is opened,
// its schema and its one setting.

#include <filesystem>
#include <optional>

#include "base/result.h"
#include "gameplay/store/sqlite.h"

namespace keldra {

inline constexpr const char* kDatabaseFileName = "gameplay.sqlite3";

// Read-write, created when missing, URI names allowed, no per-connection mutex;
// 5,000 ms busy timeout; foreign keys on. Gives the library's error text.
Result<Connection> open_connection(const std::filesystem::path& db_path);

// Tables and indexes that are missing, the search index among them;
// switches the file to WAL.
Status run_schema(Connection& db);

// The configured Game.log path, or nothing on any failure or when unset.
std::optional<std::filesystem::path> read_log_path_setting(const std::filesystem::path& db_path);

// Stores the Game.log path; gives the database's error text on failure.
Status save_log_path_setting(const std::filesystem::path& db_path,
                             const std::filesystem::path& log_path);

}  // namespace keldra

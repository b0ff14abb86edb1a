#pragma once
// The gameplay database "gameplay.sqlite3": where it lives, how every
// connection is opened, its schema and its one setting.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gameplay/result.h"
#include "gameplay/sqlite.h"
#include "gameplay/tracker_state.h"

namespace keldra {

inline constexpr const char* kDatabaseFileName = "gameplay.sqlite3";

// What open_store and the tracker thread need from the running application.
class AppHandle {
 public:
  virtual ~AppHandle() = default;
  // The application's data folder, or the path resolver's error text.
  virtual Result<std::filesystem::path> data_folder() const = 0;
  // Folders below which the game may be installed, in search order.
  virtual std::vector<std::filesystem::path> game_install_roots() const { return {}; }
  // Sends an event to every listener of the page; callable from any thread.
  // A failure to send is ignored.
  virtual void emit(const std::string& event, const std::string& payload_json) const {
    (void)event;
    (void)payload_json;
  }
};

struct GameplayState {
  std::filesystem::path db_path;
  TrackerHandle tracker;
};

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

// Writes the number of stored sessions (0 on any failure) into the tracker
// state, unless its lock is broken.
void refresh_session_count(const GameplayState& state);

// Starts capture: folder, file, schema, setting, tracker state, then the
// tracker thread through `start_tracker`. Gives the first fatal error's text.
using TrackerStarter = std::function<void(const GameplayState&)>;
Result<GameplayState> open_store(const AppHandle& app, const TrackerStarter& start_tracker);

// The path as UTF-8 text, parts that are not valid UTF-8 as U+FFFD.
std::string path_text(const std::filesystem::path& path);

}  // namespace keldra

#pragma once
// The running capture: where the database lives and the tracker's state, and
// how the program opens them at start.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/folder_watch.h"
#include "base/result.h"
#include "gameplay/capture/tracker_state.h"
#include "gameplay/store/database.h"

namespace keldra {

// What open_store and the tracker thread need from the running application.
class AppHandle {
 public:
  virtual ~AppHandle() = default;
  // The application's data folder, or the path resolver's error text.
  virtual Result<std::filesystem::path> data_folder() const = 0;
  // Folders below which the game may be installed, in search order, looked
  // at through `watch` (kept by the caller from one search to the next).
  virtual std::vector<std::filesystem::path> game_install_roots(FolderWatch& watch) const {
    (void)watch;
    return {};
  }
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

// Writes the number of stored sessions (0 on any failure) into the tracker
// state, unless its lock is broken.
void refresh_session_count(const GameplayState& state);

// Starts capture: folder, file, schema, setting, tracker state, then the
// tracker thread through `start_tracker`. Gives the first fatal error's text.
using TrackerStarter = std::function<void(const GameplayState&)>;
Result<GameplayState> open_store(const AppHandle& app, const TrackerStarter& start_tracker);

}  // namespace keldra

/*
 * Bodies of the page's tracker commands. Each one writes into the shared TrackerState under its
 * lock and leaves the real work to the tracker thread's next pass. Choosing a path and
 * auto-detecting both save the setting to the database before they touch the tracker, so a broken
 * lock still leaves the saved setting behind.
 */
#include "gameplay/capture/tracker_commands.h"

#include <system_error>

#include "base/text.h"
#include "gameplay/capture/game_log_discovery.h"
#include "gameplay/capture/log_file.h"

namespace keldra {

namespace fs = std::filesystem;

namespace {

// Points the tracker at `path` and asks for a rescan.
Status follow(const GameplayState& state, const fs::path& path) {
  // The rescan request makes the next pass rebuild the archived queue, and the old error is
  // dropped along with the old log.
  const bool intact = state.tracker->update([&](TrackerFields& f) {
    f.log_path = path;
    f.rescan_requested = true;
    f.last_error.reset();
  });
  // update gives false only when the lock is broken.
  if (!intact) return Error{std::string(kTrackerUnavailable)};
  return {};
}

}  // namespace

Status set_game_log_path(const GameplayState& state, std::string_view text) {
  fs::path path(std::string(trim_white_space(text)));
  std::error_code ec;
  // With an error_code, a failed check counts as "not a folder" instead of throwing.
  if (fs::is_directory(path, ec)) path /= "Game.log";
  // "Readable" is what the tracker needs: a regular file that opens.
  if (!LogFile::open(path)) return Error{std::string(kNoReadableLog)};
  if (auto saved = save_log_path_setting(state.db_path, path); !saved) return saved;
  return follow(state, path);
}

Result<std::optional<std::string>> auto_detect_game_log(const GameplayState& state,
                                                        const std::vector<fs::path>& roots) {
  const auto found = discover_game_log(roots);
  // Nothing found: no setting is saved and the tracker is left as it was.
  if (!found) return std::optional<std::string>();
  TRY(save_log_path_setting(state.db_path, *found));
  TRY(follow(state, *found));
  return std::optional<std::string>(path_text(*found));
}

Status rescan_game_logs(const GameplayState& state) {
  if (!state.tracker->update([](TrackerFields& f) { f.rescan_requested = true; }))
    return Error{std::string(kTrackerUnavailable)};
  return {};
}

}  // namespace keldra

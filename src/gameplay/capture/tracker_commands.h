#pragma once
// The bodies of the tracker commands the page sends: choosing the game log,
// auto-detecting it and asking for a rescan of the archived logs. They reach
// the tracker thread only through its state. Event-loop thread.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gameplay/capture/gameplay_state.h"

namespace keldra {

inline constexpr std::string_view kTrackerUnavailable = "Tracker state is unavailable.";
inline constexpr std::string_view kNoReadableLog =
    "The selected path does not contain a readable Game.log file.";

// `text` trimmed; a folder means its Game.log. The file must open as a
// regular file. Saves the setting, then points the tracker at it.
Status set_game_log_path(const GameplayState& state, std::string_view text);

// Discovery below `roots`; nothing found answers none and changes nothing.
Result<std::optional<std::string>> auto_detect_game_log(
    const GameplayState& state, const std::vector<std::filesystem::path>& roots);

// The next tracker pass rebuilds the archived queue.
Status rescan_game_logs(const GameplayState& state);

}  // namespace keldra

#pragma once
// Finding the game's Game.log below the usual install folders.

#include <filesystem>
#include <optional>
#include <vector>

namespace keldra {

// Every Game.log path to try below `roots`: roots outermost, then the channels
// LIVE, PTU, EPTU, HOTFIX, TECH-PREVIEW, then the three folder layouts.
std::vector<std::filesystem::path> game_log_candidates(
    const std::vector<std::filesystem::path>& roots);

// The latest-written of the candidates that exist (file or folder): the later
// one on equal times, the last one when no time can be read; none when none
// exists.
std::optional<std::filesystem::path> newest_candidate(
    const std::vector<std::filesystem::path>& candidates);

// newest_candidate over game_log_candidates(roots).
std::optional<std::filesystem::path> discover_game_log(
    const std::vector<std::filesystem::path>& roots);

}  // namespace keldra

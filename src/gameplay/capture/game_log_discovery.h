#pragma once
// Finding the game's Game.log below the usual install folders.

#include <filesystem>
#include <optional>
#include <vector>

#include "base/folder_watch.h"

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

// newest_candidate over those of game_log_candidates(roots) whose folders
// exist, found through `watch`: a folder that has not changed since the last
// search costs one file-status call, and the candidates below folders that
// are not there none.
std::optional<std::filesystem::path> discover_game_log(const std::vector<std::filesystem::path>& roots,
                                                       FolderWatch& watch);

// The same, for one search.
std::optional<std::filesystem::path> discover_game_log(const std::vector<std::filesystem::path>& roots);

}  // namespace keldra

#pragma once
// The folders below which the game may be installed, in search order. The
// game's own layout (channel folders and Game.log) is appended by discovery.

#include <filesystem>
#include <vector>

namespace keldra::platform {

// Linux: the game runs under Wine/Proton. For each prefix ($WINEPREFIX when
// set, ~/Games/star-citizen, ~/.wine): "drive_c/Program Files" (the Windows
// ProgramFiles folder), then for the drives C: to G: "dosdevices/<d>:/Program
// Files" and "dosdevices/<d>:". Windows: %ProgramFiles%, then each drive's
// "Program Files" and root.
std::vector<std::filesystem::path> game_install_roots();

}  // namespace keldra::platform

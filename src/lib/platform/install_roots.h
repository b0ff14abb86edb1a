#pragma once
// The folders below which the game may be installed, in search order. The
// game's own layout (channel folders and Game.log) is appended by discovery.

#include <filesystem>
#include <vector>

namespace keldra::platform {

// Linux: the game runs under Wine/Proton. For each prefix, in this order:
// $WINEPREFIX when set; ~/Games/star-citizen, then every other folder directly
// in ~/Games that holds drive_c (Lutris); Heroic's
// ~/Games/Heroic/Prefixes/default/*; Steam's steamapps/compatdata/*/pfx under
// ~/.local/share/Steam, ~/.steam/steam and the Steam flatpak's
// ~/.var/app/com.valvesoftware.Steam/data/Steam; Bottles' bottles/* in
// ~/.local/share/bottles and its flatpak's
// ~/.var/app/com.usebottles.bottles/data/bottles; ~/.wine. A folder reached by
// two of these paths counts once. Its roots: "drive_c/Program Files" (the
// Windows ProgramFiles folder), then for the drives C: to G:
// "dosdevices/<d>:/Program Files" and "dosdevices/<d>:". Windows:
// %ProgramFiles%, then each drive's "Program Files" and root.
std::vector<std::filesystem::path> game_install_roots();

}  // namespace keldra::platform

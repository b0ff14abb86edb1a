#pragma once
// The folders below which the game may be installed, in search order. The
// game's own layout (channel folders and Game.log) is appended by discovery.

#include <filesystem>
#include <vector>

#include "base/folder_watch.h"

namespace keldra::platform {

// Linux: the game runs under Wine/Proton. The prefixes, in this order:
// $WINEPREFIX when set; ~/Games/star-citizen, then every other folder directly
// in ~/Games that holds drive_c (Lutris); Heroic's
// ~/Games/Heroic/Prefixes/default/*; Steam's steamapps/compatdata/*/pfx under
// ~/.local/share/Steam, ~/.steam/steam and the Steam flatpak's
// ~/.var/app/com.valvesoftware.Steam/data/Steam; Bottles' bottles/* in
// ~/.local/share/bottles and its flatpak's
// ~/.var/app/com.usebottles.bottles/data/bottles; ~/.wine. Then the prefixes
// the launchers record, wherever they are: Lutris's game files
// (~/.config/lutris/games/*.yml, ~/.local/share/lutris/games/*.yml), the
// community helper's ~/.config/starcitizen-lug/winedir.conf, Heroic's
// ~/.config/heroic/GamesConfig/*.json, and the compatdata/*/pfx of every
// library a Steam root's steamapps/libraryfolders.vdf lists; a recorded path
// that holds no drive_c is skipped. A folder reached by two of these paths
// counts once. Its roots, of the drive folders that exist: "drive_c/Program
// Files" (the Windows ProgramFiles folder), then for the drives C: to G:
// "dosdevices/<d>:/Program Files" and "dosdevices/<d>:". Every folder and
// record is looked at through `watch`, so a search over folders that have
// not changed costs a few file-status calls a prefix and reads nothing.
// Never walks the home folder. Windows: %ProgramFiles%, then each drive's
// "Program Files" and root.
std::vector<std::filesystem::path> game_install_roots(FolderWatch& watch);

// The same, for one search.
std::vector<std::filesystem::path> game_install_roots();

}  // namespace keldra::platform

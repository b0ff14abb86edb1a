#pragma once
// The Wine prefixes the Linux launchers record for the games they run, read
// from their own files: a player's prefix may be anywhere (another disk, a
// folder of their own naming). Each reader takes the file's text and gives
// the paths it records, none for a record that is broken or names none; a
// leading "~/" stands for `home`. Whether a path is a prefix is the caller's
// business.

#include <filesystem>
#include <string_view>
#include <vector>

namespace keldra::platform {

// A Lutris game file (games/*.yml, YAML): the `prefix` of its `game` section.
std::vector<std::filesystem::path> lutris_game_prefix(std::string_view text, const std::filesystem::path& home);

// Heroic's GamesConfig/<game>.json (JSON): the `winePrefix` of each game's
// settings in it (or of the file itself).
std::vector<std::filesystem::path> heroic_wine_prefixes(std::string_view text, const std::filesystem::path& home);

// The community helper's winedir.conf: one line, the prefix.
std::vector<std::filesystem::path> helper_wine_dir(std::string_view text, const std::filesystem::path& home);

}  // namespace keldra::platform

/*
 * Checks each launcher record reader, and the Steam library list reader, against tables of file
 * texts paired with the paths they should yield. Every table mixes good records with records that
 * name no usable path and with broken files. All of those must give an empty list rather than
 * throw.
 */
#include "lib/platform/launcher_records.h"

#include <gtest/gtest.h>

#include "lib/platform/steam_library_folders.h"

namespace keldra::platform {
namespace {

namespace fs = std::filesystem;
using Paths = std::vector<fs::path>;

// A fixed home, so every "~/" case expects kHome joined with the rest of the text.
const fs::path kHome = "/home/pilot";

TEST(LauncherRecords, LutrisGameFiles) {
  const std::pair<std::string, Paths> cases[] = {
      {"name: Star Citizen\ngame:\n  exe: /mnt/games/sc/drive_c/RSI Launcher.exe\n  prefix: /mnt/games/sc\n"
       "runner: wine\n",
       {"/mnt/games/sc"}},
      {"game:\n  prefix: \"~/Games/My SC Prefix\"\n", {kHome / "Games/My SC Prefix"}},
      {"game:\n  prefix: '/with: colon'\n", {"/with: colon"}},
      // no prefix, or none a path
      {"game:\n  exe: /x.exe\n", {}},
      {"game: /mnt/games/sc\n", {}},
      {"prefix: /mnt/games/sc\n", {}},
      {"game:\n  prefix: [/a, /b]\n", {}},
      {"game:\n  prefix: relative/sc\n", {}},
      {"game:\n  prefix:\n", {}},
      // broken YAML
      {"game:\n  prefix: /a\n bad indent: [\n", {}},
      {"\t{{{", {}},
      {"", {}},
  };
  // The text is streamed on failure so the output names the failing case.
  for (const auto& [text, want] : cases) EXPECT_EQ(lutris_game_prefix(text, kHome), want) << text;
}

TEST(LauncherRecords, HeroicGamesConfigAndTheHelpersWineDir) {
  // The third case expects nothing: a number, an empty string and a relative path are all refused,
  // and the array under "c" is skipped. The fourth case is cut short, so it does not parse.
  const std::pair<std::string, Paths> heroic[] = {
      {R"({"StarCitizen": {"winePrefix": "/mnt/heroic/sc", "wineVersion": {"bin": "/x"}}, "version": "v0"})",
       {"/mnt/heroic/sc"}},
      {R"({"winePrefix": "~/Prefixes/sc"})", {kHome / "Prefixes/sc"}},
      {R"({"a": {"winePrefix": 7}, "b": {"winePrefix": ""}, "c": [1], "d": {"winePrefix": "x/y"}})", {}},
      {R"({"StarCitizen": {"winePrefix": "/mnt/a"})", {}},  // cut short
      {"[]", {}},
      {"", {}},
  };
  for (const auto& [text, want] : heroic) EXPECT_EQ(heroic_wine_prefixes(text, kHome), want) << text;

  // The second case shows that only the first line is read, and that its spaces and trailing
  // carriage return are trimmed before "~/" is expanded.
  const std::pair<std::string, Paths> helper[] = {
      {"/mnt/games/star-citizen\n", {"/mnt/games/star-citizen"}},
      {"  ~/Games/star-citizen  \r\nsecond line\n", {kHome / "Games/star-citizen"}},
      {"star-citizen\n", {}},
      {"", {}},
  };
  for (const auto& [text, want] : helper) EXPECT_EQ(helper_wine_dir(text, kHome), want) << text;
}

// The cases expect path texts kept as written, even a Windows one. They also expect a key in any
// letter case, bare words and trailing // comments to be accepted. They want nothing for
// unbalanced braces, an unended string, deep nesting or a root other than libraryfolders.
TEST(LauncherRecords, SteamLibraryFolders) {
  const std::pair<std::string, Paths> cases[] = {
      {R"("libraryfolders"
{
	"0"
	{
		"path"		"/home/pilot/.local/share/Steam"
		"label"		""
		"apps"
		{
			"228980"		"541503290"
		}
	}
	"1"
	{
		"PATH"		"/mnt/Games Disk/SteamLibrary"   // a comment
		"contentid"		"2113876934224112112"
	}
	"2" { "path" "C:\\Games\\Steam" }
}
)",
       {"/home/pilot/.local/share/Steam", "/mnt/Games Disk/SteamLibrary", "C:\\Games\\Steam"}},
      // the older form: the libraries as numbered texts
      {"\"LibraryFolders\"\n{\n\t\"TimeNextStatsReport\"\t\"1561832478\"\n\t\"1\"\t\"/mnt/lib\"\n}\n", {"/mnt/lib"}},
      {"libraryfolders { 0 { path /bare/words } }", {"/bare/words"}},
      // broken: never closed, a stray brace, a text never ended, nested too deep
      {"\"libraryfolders\" { \"0\" { \"path\" \"/a\" }", {}},
      {"\"libraryfolders\" { } }", {}},
      {"\"libraryfolders\" { \"0\" { \"path\" \"/a", {}},
      {"\"libraryfolders\" " + std::string(40, '{') + std::string(40, '}'), {}},
      {"\"other\" { \"0\" { \"path\" \"/a\" } }", {}},
      {"", {}},
  };
  // Unlike the launcher readers, this reader takes no home, so its paths are never expanded.
  for (const auto& [text, want] : cases) EXPECT_EQ(steam_library_folders(text), want) << text;
}

}  // namespace
}  // namespace keldra::platform

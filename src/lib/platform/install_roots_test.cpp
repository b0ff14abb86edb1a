#include "lib/platform/install_roots.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>

#include "base/test_util.h"
#include "gameplay/capture/game_log_discovery.h"

namespace keldra::platform {
namespace {

namespace fs = std::filesystem;

TEST(InstallRoots, WinePrefixesInOrder) {
  testing::ScopedEnv home("HOME", "/home/pilot");
  std::optional<testing::ScopedEnv> wineprefix(std::in_place, "WINEPREFIX", "/wine/sc");
  auto roots = game_install_roots();
  ASSERT_EQ(roots.size(), 33u);  // three prefixes of 11 roots each
  EXPECT_EQ(roots[0], fs::path("/wine/sc/drive_c/Program Files"));
  EXPECT_EQ(roots[1], fs::path("/wine/sc/dosdevices/c:/Program Files"));
  EXPECT_EQ(roots[2], fs::path("/wine/sc/dosdevices/c:"));
  EXPECT_EQ(roots[10], fs::path("/wine/sc/dosdevices/g:"));
  EXPECT_EQ(roots[11], fs::path("/home/pilot/Games/star-citizen/drive_c/Program Files"));
  EXPECT_EQ(roots[22], fs::path("/home/pilot/.wine/drive_c/Program Files"));
  wineprefix.emplace("WINEPREFIX", nullptr);
  EXPECT_EQ(game_install_roots().size(), 22u);
}

TEST(InstallRoots, FindsTheLogInAFakePrefix) {
  const testing::TempDir tmp("keldra-home");
  const fs::path& home = tmp.path();
  testing::ScopedEnv home_env("HOME", home);
  testing::ScopedEnv wineprefix("WINEPREFIX", nullptr);
  const fs::path prefix = home / "Games/star-citizen";
  const fs::path live = prefix / "drive_c/Program Files/Roberts Space Industries/StarCitizen/LIVE";
  fs::create_directories(live / "logbackups");
  std::ofstream(live / "Game.log") << "<t> x\n";
  fs::create_directories(prefix / "dosdevices");
  fs::create_directory_symlink("../drive_c", prefix / "dosdevices/c:");
  // found through drive_c and through c:; equal times, so the later root names it
  EXPECT_EQ(discover_game_log(game_install_roots()),
            prefix / "dosdevices/c:/Program Files/Roberts Space Industries/StarCitizen/LIVE/Game.log");
}

const fs::path kGameLog = "drive_c/Program Files/Roberts Space Industries/StarCitizen/LIVE/Game.log";

// The prefix each root belongs to, once per prefix, in order.
std::vector<fs::path> prefixes_of(const std::vector<fs::path>& roots) {
  std::vector<fs::path> out;
  for (std::size_t i = 0; i < roots.size(); i += 11) out.push_back(roots[i].parent_path().parent_path());
  return out;
}

TEST(InstallRoots, FindsTheGameInEveryPrefixLayoutPlayersUse) {
  struct Case {
    std::string log;  // below the home folder
    bool found;
  };
  auto in = [](const char* prefix) { return (fs::path(prefix) / kGameLog).string(); };
  const Case cases[] = {
      {in("Games/star-citizen"), true},
      {in("Games/lutris-star-citizen"), true},
      {in("Games/Heroic/Prefixes/default/Star Citizen"), true},
      {in(".local/share/Steam/steamapps/compatdata/3510/pfx"), true},
      {in(".steam/steam/steamapps/compatdata/3510/pfx"), true},
      {in(".var/app/com.valvesoftware.Steam/data/Steam/steamapps/compatdata/3510/pfx"), true},
      {in(".local/share/bottles/bottles/star-citizen"), true},
      {in(".var/app/com.usebottles.bottles/data/bottles/bottles/star-citizen"), true},
      {in(".wine"), true},
      // near misses: no prefix there, or one deeper than is looked at
      {in(".local/share/Steam/steamapps/compatdata/3510"), false},  // without pfx
      {"Games/x/Program Files/Roberts Space Industries/StarCitizen/LIVE/Game.log", false},  // no drive_c
      {in("Games/x/y"), false},
      {in("Games/Heroic/Prefixes/other/Star Citizen"), false},
      {in(".local/share/bottles/star-citizen"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.log);
    const testing::TempDir tmp("keldra-home");
    testing::ScopedEnv home("HOME", tmp.path());
    testing::ScopedEnv wineprefix("WINEPREFIX", nullptr);
    const fs::path log = tmp.path() / c.log;
    fs::create_directories(log.parent_path());
    std::ofstream(log) << "<t> x\n";
    EXPECT_EQ(discover_game_log(game_install_roots()), c.found ? std::optional(log) : std::nullopt);
  }
}

TEST(InstallRoots, ListsEachPrefixOnceInOrder) {
  const testing::TempDir tmp("keldra-home");
  const fs::path& home = tmp.path();
  testing::ScopedEnv home_env("HOME", home);
  testing::ScopedEnv wineprefix("WINEPREFIX", home / "Games/b");
  for (const char* prefix : {"Games/star-citizen", "Games/b", "Games/a", ".local/share/bottles/bottles/sc",
                             ".local/share/Steam/steamapps/compatdata/2/pfx",
                             ".local/share/Steam/steamapps/compatdata/1/pfx", ".wine"})
    fs::create_directories(home / prefix / "drive_c");
  fs::create_directories(home / ".steam");
  fs::create_directory_symlink("../.local/share/Steam", home / ".steam/steam");  // as Steam makes it
  EXPECT_EQ(prefixes_of(game_install_roots()),
            (std::vector<fs::path>{home / "Games/b", home / "Games/star-citizen", home / "Games/a",
                                   home / ".local/share/Steam/steamapps/compatdata/1/pfx",
                                   home / ".local/share/Steam/steamapps/compatdata/2/pfx",
                                   home / ".local/share/bottles/bottles/sc", home / ".wine"}));
}

}  // namespace
}  // namespace keldra::platform

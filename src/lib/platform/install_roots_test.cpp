#include "lib/platform/install_roots.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "gameplay/capture/game_log_discovery.h"

namespace keldra::platform {
namespace {

namespace fs = std::filesystem;

TEST(InstallRoots, WinePrefixesInOrder) {
  setenv("HOME", "/home/pilot", 1);
  setenv("WINEPREFIX", "/wine/sc", 1);
  auto roots = game_install_roots();
  ASSERT_EQ(roots.size(), 33u);  // three prefixes of 11 roots each
  EXPECT_EQ(roots[0], fs::path("/wine/sc/drive_c/Program Files"));
  EXPECT_EQ(roots[1], fs::path("/wine/sc/dosdevices/c:/Program Files"));
  EXPECT_EQ(roots[2], fs::path("/wine/sc/dosdevices/c:"));
  EXPECT_EQ(roots[10], fs::path("/wine/sc/dosdevices/g:"));
  EXPECT_EQ(roots[11], fs::path("/home/pilot/Games/star-citizen/drive_c/Program Files"));
  EXPECT_EQ(roots[22], fs::path("/home/pilot/.wine/drive_c/Program Files"));
  unsetenv("WINEPREFIX");
  EXPECT_EQ(game_install_roots().size(), 22u);
}

TEST(InstallRoots, FindsTheLogInAFakePrefix) {
  std::string tmpl = (fs::temp_directory_path() / "keldra-home-XXXXXX").string();
  const fs::path home = mkdtemp(tmpl.data());
  setenv("HOME", home.c_str(), 1);
  unsetenv("WINEPREFIX");
  const fs::path prefix = home / "Games/star-citizen";
  const fs::path live = prefix / "drive_c/Program Files/Roberts Space Industries/StarCitizen/LIVE";
  fs::create_directories(live / "logbackups");
  std::ofstream(live / "Game.log") << "<t> x\n";
  fs::create_directories(prefix / "dosdevices");
  fs::create_directory_symlink("../drive_c", prefix / "dosdevices/c:");
  // found through drive_c and through c:; equal times, so the later root names it
  EXPECT_EQ(discover_game_log(game_install_roots()),
            prefix / "dosdevices/c:/Program Files/Roberts Space Industries/StarCitizen/LIVE/Game.log");
  fs::remove_all(home);
}

}  // namespace
}  // namespace keldra::platform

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

}  // namespace
}  // namespace keldra::platform

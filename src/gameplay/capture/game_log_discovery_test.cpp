/*
 * Checks the order of the candidate paths and how discovery chooses among existing logs: the
 * newest write wins, a tie goes to the later candidate, a folder named Game.log counts, and a
 * dangling link does not.
 */
#include "gameplay/capture/game_log_discovery.h"

#include <gtest/gtest.h>

#include "gameplay/capture/ingest_test_util.h"

#include <fstream>

namespace keldra {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using testing::TempDir;

// Sets the write time explicitly, so which file is newer does not depend on how fast the files are
// written.
fs::path make_log(const fs::path& path, fs::file_time_type when) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "<t> x\n";
  fs::last_write_time(path, when);
  return path;
}

TEST(GameLogDiscovery, CandidateOrder) {
  const auto candidates = game_log_candidates({"/r1", "/r2"});
  // Two roots times five channels times three layouts gives thirty paths.
  ASSERT_EQ(candidates.size(), 2u * 5 * 3);
  EXPECT_EQ(candidates[0], fs::path("/r1/Roberts Space Industries/StarCitizen/LIVE/Game.log"));
  EXPECT_EQ(candidates[1], fs::path("/r1/RSI/StarCitizen/LIVE/Game.log"));
  EXPECT_EQ(candidates[2], fs::path("/r1/StarCitizen/LIVE/Game.log"));
  EXPECT_EQ(candidates[3], fs::path("/r1/Roberts Space Industries/StarCitizen/PTU/Game.log"));
  // Index 14 is the last of the first root's fifteen paths, and index 15 starts the second root.
  EXPECT_EQ(candidates[14], fs::path("/r1/StarCitizen/TECH-PREVIEW/Game.log"));
  EXPECT_EQ(candidates[15], fs::path("/r2/Roberts Space Industries/StarCitizen/LIVE/Game.log"));
}

TEST(GameLogDiscovery, NewestWrittenWins) {
  TempDir tmp;
  const fs::path root = tmp.path() / "Program Files";
  const auto now = fs::file_time_type::clock::now();
  // Nothing exists below the root yet, so there is no result.
  EXPECT_FALSE(discover_game_log({root}));

  const fs::path live = make_log(root / "Roberts Space Industries/StarCitizen/LIVE/Game.log", now - 1h);
  const fs::path ptu = make_log(root / "Roberts Space Industries/StarCitizen/PTU/Game.log", now);
  EXPECT_EQ(discover_game_log({root}), ptu);
  fs::last_write_time(live, now + 1s);
  EXPECT_EQ(discover_game_log({root}), live);
  // PTU comes after LIVE in channel order, so on equal times PTU is chosen.
  fs::last_write_time(ptu, now + 1s);  // equal times: the later candidate
  EXPECT_EQ(discover_game_log({root}), ptu);

  // the same log from two roots: equal times, the later root's path
  fs::create_directory_symlink(root, tmp.path() / "alias");
  EXPECT_EQ(discover_game_log({root, tmp.path() / "alias"}),
            tmp.path() / "alias/Roberts Space Industries/StarCitizen/PTU/Game.log");
}

TEST(GameLogDiscovery, FoldersCountDanglingLinksDoNot) {
  TempDir tmp;
  const fs::path folder = tmp.path() / "StarCitizen/LIVE/Game.log";
  fs::create_directories(folder);
  EXPECT_EQ(discover_game_log({tmp.path()}), folder);
  fs::create_directories(tmp.path() / "b/StarCitizen/LIVE");
  fs::create_symlink(tmp.path() / "missing", tmp.path() / "b/StarCitizen/LIVE/Game.log");
  // Root b is later, but its Game.log is a dangling link and is skipped, so the folder below the
  // first root is still chosen.
  EXPECT_EQ(discover_game_log({tmp.path(), tmp.path() / "b"}), folder);
}

}  // namespace
}  // namespace keldra

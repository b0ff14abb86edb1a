/*
 * Tests the tracker commands against a temporary store, reading back both the saved setting and
 * the tracker's fields. The fixture writes a LIVE/Game.log and seeds the last error as "old
 * error", so each test can tell whether a command cleared it or left it alone.
 */
#include "gameplay/capture/tracker_commands.h"

#include <gtest/gtest.h>

#include "gameplay/capture/ingest_test_util.h"

namespace keldra {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

struct Fixture {
  TempDir dir;
  GameplayState state = testing::make_store(dir.path() / "data");
  fs::path folder = dir.path() / "StarCitizen" / "LIVE";
  fs::path log = folder / "Game.log";
  Fixture() {
    testing::write_file(log, "<t> [Notice] <Ev> x\n");
    state.tracker->update([](TrackerFields& f) { f.last_error = "old error"; });
  }
  TrackerFields fields() const { return *state.tracker->read(); }
};

TEST(SetGameLogPath, AcceptsAFileOrAFolderHoldingGameLog) {
  // Each pair is an input and the path expected to be stored, with {folder} standing for the
  // fixture's folder. The third pair shows that its leading tab and trailing characters are
  // trimmed, and that any regular file that opens is accepted, whatever its name.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"  {folder}  ", "{folder}/Game.log"},
      {"{folder}/Game.log", "{folder}/Game.log"},
      {"\t{folder}/other name.txt\xE2\x80\x83", "{folder}/other name.txt"},
  };
  for (const auto& [input, stored] : cases) {
    Fixture f;
    testing::write_file(f.folder / "other name.txt", "x\n");
    auto put = [&](std::string s) {
      const std::string key = "{folder}";
      // Only the first {folder} is replaced; each case holds exactly one.
      s.replace(s.find(key), key.size(), f.folder.string());
      return s;
    };
    ASSERT_TRUE(set_game_log_path(f.state, put(input)).ok()) << input;
    EXPECT_EQ(read_log_path_setting(f.state.db_path), fs::path(put(stored)));
    const TrackerFields t = f.fields();
    EXPECT_EQ(t.log_path, fs::path(put(stored)));
    EXPECT_TRUE(t.rescan_requested);
    EXPECT_FALSE(t.last_error);
  }
}

TEST(SetGameLogPath, RefusesWhatIsNoReadableLog) {
  Fixture f;
  const fs::path empty_folder = f.dir.path() / "empty";
  fs::create_directories(empty_folder);
  const fs::path fifo = testing::make_fifo(f.dir.path() / "fifo" / "Game.log");
  // Refused inputs: a folder without Game.log, a missing file, a folder whose Game.log is a fifo,
  // and the fifo itself. Each call must also return without blocking on the fifo.
  for (const fs::path& bad : {empty_folder, f.dir.path() / "missing.log", fifo.parent_path(), fifo}) {
    bool refused = false;
    EXPECT_TRUE(testing::returns_without_blocking(fifo, [&] {
      auto rc = set_game_log_path(f.state, bad.string());
      refused = !rc.ok() && rc.error() == kNoReadableLog;
    })) << bad;
    EXPECT_TRUE(refused) << bad;
  }
  // A refusal saves nothing, keeps the old error and asks for no rescan.
  EXPECT_FALSE(read_log_path_setting(f.state.db_path));
  EXPECT_EQ(f.fields().last_error, "old error");
  EXPECT_FALSE(f.fields().rescan_requested);
}

TEST(SetGameLogPath, DatabaseErrorAndBrokenLock) {
  Fixture f;
  // The database's folders do not exist, so saving fails and the tracker is never touched.
  GameplayState nowhere{f.dir.path() / "no" / "such" / "db.sqlite3", f.state.tracker};
  auto rc = set_game_log_path(nowhere, f.log.string());
  ASSERT_FALSE(rc.ok());
  EXPECT_EQ(rc.error(), "unable to open database file");
  EXPECT_FALSE(f.fields().log_path);

  EXPECT_ANY_THROW(f.state.tracker->update([](TrackerFields&) { throw 1; }));
  rc = set_game_log_path(f.state, f.log.string());
  EXPECT_EQ(rc.error(), kTrackerUnavailable);
  EXPECT_EQ(read_log_path_setting(f.state.db_path), f.log);  // saved before the lock
  // Auto-detect finds the log and saves it, then fails the same way at the tracker update.
  EXPECT_EQ(auto_detect_game_log(f.state, {f.dir.path()}).error(), kTrackerUnavailable);
}

TEST(AutoDetectGameLog, FindsSavesAndFollows) {
  Fixture f;
  // No log below this root: the call succeeds with none and changes nothing.
  auto none = auto_detect_game_log(f.state, {f.dir.path() / "nothing"});
  ASSERT_TRUE(none.ok());
  EXPECT_FALSE(*none);
  EXPECT_FALSE(read_log_path_setting(f.state.db_path));
  EXPECT_EQ(f.fields().last_error, "old error");

  auto found = auto_detect_game_log(f.state, {f.dir.path()});
  ASSERT_OK(found);
  EXPECT_EQ(*found, f.log.string());
  EXPECT_EQ(read_log_path_setting(f.state.db_path), f.log);
  EXPECT_EQ(f.fields().log_path, f.log);
  EXPECT_TRUE(f.fields().rescan_requested);
  EXPECT_FALSE(f.fields().last_error);
}

}  // namespace
}  // namespace keldra

/*
 * Tests how the page's status is built from the tracker's fields. gameplay_status and
 * read_gameplay_status copy the fields out of a TrackerState, and they add whether the log file
 * exists and the channel named by the log's folders. A log that is missing, no log path at all,
 * and a broken lock each come back as empty or false fields rather than as a failure.
 */
#include "gameplay/capture/status.h"

#include <gtest/gtest.h>

#include <fstream>

#include "base/text.h"
#include "gameplay/history/history_fixture_test_util.h"

namespace keldra {
namespace {

TEST(StatusTest, CopiesTheTrackerFields) {
  const testing::TempDir dir;
  const std::filesystem::path folder = dir.path() / "game";
  // The log must exist on disk for the status to report it as available.
  std::filesystem::create_directories(folder / "PTU" / "logbackups");
  std::ofstream(folder / "PTU" / "Game.log") << "x\n";

  TrackerFields f;
  f.log_path = folder / "PTU" / "Game.log";
  f.current_session_id = 12;
  f.last_event_at = "2025-07-11T19:35:21.950Z";
  f.last_error = "disk full";
  f.indexed_sessions = 4;
  f.queued_backups = 2;
  f.monitoring = true;
  f.indexing = true;
  auto tracker = std::make_shared<TrackerState>(f);
  GameplayStatus s = gameplay_status(GameplayState{folder / "db", tracker});
  EXPECT_TRUE(s.available);
  EXPECT_TRUE(s.monitoring);
  EXPECT_TRUE(s.indexing);
  EXPECT_EQ(s.log_path, path_text(*f.log_path));
  EXPECT_EQ(s.channel, "PTU");
  EXPECT_EQ(s.current_session_id, 12);
  EXPECT_EQ(s.indexed_sessions, 4u);
  EXPECT_EQ(s.queued_backups, 2u);
  EXPECT_EQ(s.last_event_at, "2025-07-11T19:35:21.950Z");
  EXPECT_EQ(s.last_error, "disk full");

  // a log that is gone: not available, but its path and channel still show
  std::filesystem::remove_all(folder);
  s = read_gameplay_status(*tracker);
  EXPECT_FALSE(s.available);
  EXPECT_EQ(s.channel, "PTU");
  EXPECT_TRUE(s.log_path.has_value());

  // A log inside logbackups still takes its channel from the folder above, so
  // folder/PTU/logbackups/a.log gives PTU.
  tracker->update([&](TrackerFields& t) { t.log_path = folder / "PTU" / "logbackups" / "a.log"; });
  EXPECT_EQ(read_gameplay_status(*tracker).channel, "PTU");
}

TEST(StatusTest, NoLogPathAndBrokenLockGiveEmptyFields) {
  TrackerFields f;
  f.indexed_sessions = 3;
  TrackerState tracker(f);
  GameplayStatus s = read_gameplay_status(tracker);
  EXPECT_FALSE(s.available);
  EXPECT_FALSE(s.log_path);
  EXPECT_FALSE(s.channel);
  EXPECT_EQ(s.indexed_sessions, 3u);

  f.log_path = "/games/LIVE/Game.log";
  f.monitoring = true;
  f.last_error = "x";
  TrackerState broken(f);
  // A throw inside update breaks the lock for good, so every later read gets nothing.
  EXPECT_THROW(broken.update([](TrackerFields&) { throw 1; }), int);
  s = read_gameplay_status(broken);
  EXPECT_FALSE(s.monitoring);
  EXPECT_FALSE(s.log_path);
  EXPECT_FALSE(s.last_error);
  // The broken lock gives default fields, so this reads 0 even though its fields were built
  // holding 3 sessions.
  EXPECT_EQ(s.indexed_sessions, 0u);
}

}  // namespace
}  // namespace keldra

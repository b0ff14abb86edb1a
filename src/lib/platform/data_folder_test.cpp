/*
 * Tests folder resolution by setting HOME and the XDG variables through ScopedEnv. It also tests
 * make_private_folder on a new nested path, an existing 0755 folder, a symlink to a folder and a
 * plain file.
 */
#include "lib/platform/data_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "base/test_util.h"

namespace keldra::platform {
namespace {

using testing::ScopedEnv;

TEST(DataFolder, FollowsXdgDataHomeThenHome) {
  struct Case {
    const char* xdg;
    const char* home;
    const char* expected;
  };
  // Empty and relative XDG_DATA_HOME values both fall back to HOME/.local/share.
  const Case cases[] = {
      {"/data", "/home/pilot", "/data/app.keldra.Keldra"},
      {nullptr, "/home/pilot", "/home/pilot/.local/share/app.keldra.Keldra"},
      {"", "/home/pilot", "/home/pilot/.local/share/app.keldra.Keldra"},
      // a relative XDG_DATA_HOME is invalid and ignored
      {"relative/data", "/home/pilot", "/home/pilot/.local/share/app.keldra.Keldra"},
  };
  for (const Case& c : cases) {
    // A nullptr value unsets the variable; each guard restores it at the end of the iteration.
    ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
    ScopedEnv home("HOME", c.home);
    auto folder = data_folder("app.keldra.Keldra");
    ASSERT_OK(folder);
    EXPECT_EQ(folder->string(), c.expected) << (c.xdg ? c.xdg : "(unset)");
  }
}

TEST(DataFolder, WithoutHomeFallsBackToTheUserDatabase) {
  ScopedEnv xdg("XDG_DATA_HOME", nullptr);
  ScopedEnv home("HOME", nullptr);
  // The home folder then comes from the user database of the account running the test, so only
  // absoluteness and the last component are checked.
  auto folder = data_folder("app.keldra.Keldra");
  ASSERT_OK(folder);
  EXPECT_TRUE(folder->is_absolute());
  EXPECT_EQ(folder->filename(), "app.keldra.Keldra");
}

// Without HOME every per-user folder comes from the user database, never
// from a folder shared with other users such as /tmp.
TEST(DataFolder, WithoutHomeNoFolderIsShared) {
  ScopedEnv home("HOME", nullptr), data("XDG_DATA_HOME", nullptr), cache("XDG_CACHE_HOME", nullptr);
  const struct {
    const char* what;
    // Each result is computed while the array is built, while the three unsetting guards are
    // active.
    Result<std::filesystem::path> folder;
  } cases[] = {
      {"data", data_folder("app.keldra.Keldra")},
      {"cache", cache_folder("app.keldra.Keldra")},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(c.folder.ok()) << c.what << ": " << c.folder.error();
    EXPECT_TRUE(c.folder->is_absolute()) << c.what;
    EXPECT_FALSE(c.folder->string().starts_with("/tmp")) << c.what << ": " << c.folder->string();
    EXPECT_EQ(c.folder->filename(), "app.keldra.Keldra") << c.what;
  }
}

TEST(DataFolder, APrivateFolderIsOpenedWithoutFollowingLinks) {
  namespace fs = std::filesystem;
  const testing::TempDir dir("keldra-private");
  const fs::path& root = dir.path();
  // symlink_status reports the path's own permissions, not those of a link's target.
  const auto mode = [](const fs::path& p) { return static_cast<unsigned>(fs::symlink_status(p).permissions()); };
  fs::create_directory(root / "open");
  fs::permissions(root / "open", fs::perms(0755));
  fs::create_directory(root / "target");
  fs::permissions(root / "target", fs::perms(0755));
  fs::create_directory_symlink(root / "target", root / "link");
  std::ofstream(root / "file") << "x";
  const struct {
    const char* name;
    bool made;
  } cases[] = {
      {"new/deeper", true},
      {"open", true},   // 0755 from before: narrowed
      {"link", false},  // a planted link: refused, its target untouched
      {"file", false},
  };
  for (const auto& c : cases) {
    const Status done = make_private_folder(root / c.name);
    // The "file" row passes mkdir with EEXIST, then fails at the O_DIRECTORY open; the "link" row
    // fails at O_NOFOLLOW.
    EXPECT_EQ(done.ok(), c.made) << c.name << (done.ok() ? "" : ": " + done.error());
    if (c.made) {
      EXPECT_EQ(mode(root / c.name), 0700u) << c.name;
    }
  }
  // The target keeps 0755, showing the call on the link did not change the mode through it.
  EXPECT_EQ(mode(root / "target"), 0755u);
}

}  // namespace
}  // namespace keldra::platform

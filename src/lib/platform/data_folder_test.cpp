#include "lib/platform/data_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace keldra::platform {
namespace {

// Sets or clears an environment variable for one test and restores it after.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    value ? setenv(name, value, 1) : unsetenv(name);
  }
  ~ScopedEnv() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(DataFolder, FollowsXdgDataHomeThenHome) {
  struct Case {
    const char* xdg;
    const char* home;
    const char* expected;
  };
  const Case cases[] = {
      {"/data", "/home/pilot", "/data/app.keldra.Keldra"},
      {nullptr, "/home/pilot", "/home/pilot/.local/share/app.keldra.Keldra"},
      {"", "/home/pilot", "/home/pilot/.local/share/app.keldra.Keldra"},
      // a relative XDG_DATA_HOME is invalid and ignored
      {"relative/data", "/home/pilot", "/home/pilot/.local/share/app.keldra.Keldra"},
  };
  for (const Case& c : cases) {
    ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
    ScopedEnv home("HOME", c.home);
    auto folder = data_folder("app.keldra.Keldra");
    ASSERT_TRUE(folder.ok()) << folder.error();
    EXPECT_EQ(folder->string(), c.expected) << (c.xdg ? c.xdg : "(unset)");
  }
}

TEST(DataFolder, WithoutHomeFallsBackToTheUserDatabase) {
  ScopedEnv xdg("XDG_DATA_HOME", nullptr);
  ScopedEnv home("HOME", nullptr);
  auto folder = data_folder("app.keldra.Keldra");
  ASSERT_TRUE(folder.ok()) << folder.error();
  EXPECT_TRUE(folder->is_absolute());
  EXPECT_EQ(folder->filename(), "app.keldra.Keldra");
}

}  // namespace
}  // namespace keldra::platform

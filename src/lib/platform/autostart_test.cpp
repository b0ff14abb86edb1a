/*
 * Tests the autostart functions with XDG_CONFIG_HOME pointed at a temporary folder. It covers the
 * Exec quoting table, a full enable, read and disable cycle, and the refusal of program paths a
 * desktop would not start.
 */
#include "lib/platform/autostart.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "base/test_util.h"

namespace keldra::platform {
namespace {

namespace fs = std::filesystem;

TEST(Autostart, ExecQuoting) {
  // Each expected value is a C++ literal, so every backslash of output appears doubled here. For
  // example, /opt/a\b holds one backslash and its quoted form holds four: one added inside the
  // quotes, then both doubled.
  const std::pair<std::string, std::string> cases[] = {
      {"/usr/bin/keldra", "/usr/bin/keldra"},
      {"--hidden", "--hidden"},
      {"/opt/My Apps/keldra", "\"/opt/My Apps/keldra\""},
      {"/opt/a\"b", "\"/opt/a\\\\\"b\""},            // \" inside quotes, then \ doubled
      {"/opt/a\\b", "\"/opt/a\\\\\\\\b\""},          // a literal backslash becomes four
      {"/opt/$HOME/`x`", "\"/opt/\\\\$HOME/\\\\`x\\\\`\""},
      {"/opt/100%", "/opt/100%%"},
      {"/opt/it's", "\"/opt/it's\""},
      {"", "\"\""},
  };
  for (const auto& [arg, quoted] : cases) EXPECT_EQ(desktop_exec_argument(arg), quoted) << arg;
}

TEST(Autostart, EnableWritesTheEntryDisableRemovesIt) {
  const testing::TempDir dir("keldra-auto");
  const fs::path& tmp = dir.path();
  testing::ScopedEnv config_home("XDG_CONFIG_HOME", tmp);
  const char* app = "app.keldra.Keldra";
  // The Result is dereferenced directly, so an error from autostart_is_enabled here would not be
  // reported as a test failure message.
  EXPECT_FALSE(*autostart_is_enabled(app));
  ASSERT_TRUE(autostart_enable(app, "Keldra", "/opt/My Apps/keldra", {"--hidden"}).ok());
  EXPECT_TRUE(*autostart_is_enabled(app));
  std::ifstream in(tmp / "autostart/app.keldra.Keldra.desktop");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(),
            "[Desktop Entry]\nType=Application\nName=Keldra\n"
            "Exec=\"/opt/My Apps/keldra\" --hidden\nTerminal=false\nX-GNOME-Autostart-enabled=true\n");
  ASSERT_TRUE(autostart_disable(app).ok());
  EXPECT_FALSE(*autostart_is_enabled(app));
  EXPECT_TRUE(autostart_disable(app).ok());  // already gone
  // After disable the autostart folder still exists but is empty, showing no temporary file was
  // left by enable.
  EXPECT_EQ(std::distance(fs::directory_iterator(tmp / "autostart"), fs::directory_iterator()), 0);
}

TEST(Autostart, AProgramPathNoDesktopWouldStartIsRefused) {
  const testing::TempDir dir("keldra-auto");
  testing::ScopedEnv config_home("XDG_CONFIG_HOME", dir.path());
  const struct {
    const char* program;
    const char* error;  // nullptr: written
  } cases[] = {
      {"/opt/100%/keldra", "its path contains \"%\""},
      {"/opt/a%%b/keldra", "its path contains \"%\""},
      {"/opt/caf\xe9/keldra", "its path is not valid UTF-8"},  // Latin-1, not UTF-8
      {"/opt/caf\xc3\xa9/keldra", nullptr},
  };
  // The refused rows come before the valid one, so a false autostart_is_enabled at each refusal
  // shows that nothing was written.
  for (const auto& c : cases) {
    Status done = autostart_enable("app.keldra.Keldra", "Keldra", c.program, {"--hidden"});
    if (c.error) {
      ASSERT_FALSE(done.ok()) << c.program;
      EXPECT_NE(done.error().find(c.error), std::string::npos) << done.error();
      EXPECT_FALSE(*autostart_is_enabled("app.keldra.Keldra")) << c.program;
    } else {
      EXPECT_TRUE(done.ok()) << c.program << ": " << done.error();
      EXPECT_TRUE(*autostart_is_enabled("app.keldra.Keldra"));
    }
  }
}

}  // namespace
}  // namespace keldra::platform

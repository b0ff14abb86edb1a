/*
 * Exercises restart_process with callbacks that only record what happens. The first test starts a
 * real shell that writes its arguments, one environment variable and whether the release had
 * already run into a file. The second checks that a program that cannot start gives the system's
 * text, still runs the release and never calls exit.
 */
#include "lib/net/restart.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "base/test_util.h"

namespace keldra::net {
namespace {

namespace fs = std::filesystem;

TEST(Restart, StartsTheProgramWithItsArgumentsAndEnvironmentAfterTheRelease) {
  const keldra::testing::TempDir tmp("keldra-restart");
  const fs::path& folder = tmp.path();
  const fs::path marker = folder / "released", out = folder / "out";
  keldra::testing::ScopedEnv kept("KELDRA_RESTART_TEST", "kept");
  // The new process reports its arguments, the environment and whether the
  // release had already happened when it started.
  const std::vector<std::string> argv = {"sh",
                                         "-c",
                                         "test -e \"$0\" && r=yes || r=no; printf '%s|%s|%s|%s' \"$0\" "
                                         "\"$1\" \"$KELDRA_RESTART_TEST\" $r > \"$2\"",
                                         marker.string(),
                                         "an argument with spaces",
                                         out.string()};
  std::vector<int> exits;
  // The release writes the marker before the spawn, so the script's test -e finds it and prints
  // yes; the exit callback records the code instead of ending the test process.
  Status s = restart_process(
      "/bin/sh", argv, [&] { std::ofstream(marker) << "x"; }, [&](int code) { exits.push_back(code); });
  ASSERT_OK(s);
  EXPECT_EQ(exits, std::vector<int>{0});
  // Waiting for the shell to exit ensures out holds its full output before it is read.
  int status = 0;
  ASSERT_GT(wait(&status), 0);  // the started process is our child
  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), marker.string() + "|an argument with spaces|kept|yes");
}

TEST(Restart, AProgramThatCannotStartIsAnErrorAndNoExit) {
  bool released = false, exited = false;
  Status s = restart_process(
      "/nonexistent/keldra", {"keldra"}, [&] { released = true; }, [&](int) { exited = true; });
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error(), "No such file or directory");
  EXPECT_TRUE(released);
  EXPECT_FALSE(exited);
}

}  // namespace
}  // namespace keldra::net

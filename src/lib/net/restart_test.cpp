#include "lib/net/restart.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace keldra::net {
namespace {

namespace fs = std::filesystem;

TEST(Restart, StartsTheProgramWithItsArgumentsAndEnvironmentAfterTheRelease) {
  std::string tmpl = (fs::temp_directory_path() / "keldra-restart-XXXXXX").string();
  const fs::path folder = mkdtemp(tmpl.data());
  const fs::path marker = folder / "released", out = folder / "out";
  setenv("KELDRA_RESTART_TEST", "kept", 1);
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
  Status s = restart_process(
      "/bin/sh", argv, [&] { std::ofstream(marker) << "x"; }, [&](int code) { exits.push_back(code); });
  ASSERT_TRUE(s.ok()) << s.error();
  EXPECT_EQ(exits, std::vector<int>{0});
  int status = 0;
  ASSERT_GT(wait(&status), 0);  // the started process is our child
  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), marker.string() + "|an argument with spaces|kept|yes");
  fs::remove_all(folder);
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

/*
 * Exercises the single-instance lock in a temporary folder. It covers a hand-over between two lock
 * holders in one process, a hand-over with no primary, refusal of malformed messages, refusal of a
 * peer running as another user, and the choice of runtime folder.
 */
#include "lib/platform/single_instance.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <future>

#include "base/test_util.h"

namespace keldra::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kApp = "app.keldra.Test";

using testing::ScopedEnv;
using testing::TempDir;

// Waits up to five seconds for a connection, as the main loop would, then accepts it with a
// two-second read deadline.
std::optional<HandOver> serve_one(InstanceLock& lock) {
  pollfd p{lock.listen_fd(), POLLIN, 0};
  if (poll(&p, 1, 5000) != 1) return std::nullopt;
  return lock.accept_one(2s);
}

TEST(SingleInstance, SecondStartHandsOver) {
  TempDir tmp;
  auto first = InstanceLock::acquire(tmp.path(), kApp);
  ASSERT_OK(first);
  ASSERT_TRUE((*first)->primary());
  EXPECT_EQ(fs::status(tmp.path() / "app.keldra.Test.sock").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);

  // flock locks through separate open descriptors conflict even within one process, so this second
  // acquire is a secondary.
  auto second = InstanceLock::acquire(tmp.path(), kApp);
  ASSERT_OK(second);
  EXPECT_FALSE((*second)->primary());

  // The sender runs on another thread because it blocks until serve_one, below, answers.
  auto sent = std::async(std::launch::async, [&] {
    // The "é" argument checks that non-ASCII text survives the JSON round trip.
    return hand_over_to_primary(tmp.path(), kApp, {{"/usr/bin/keldra", "--hidden", "é"}, "/home"}, 5s);
  });
  auto got = serve_one(**first);
  EXPECT_TRUE(sent.get());
  ASSERT_TRUE(got);
  EXPECT_EQ(got->args, (std::vector<std::string>{"/usr/bin/keldra", "--hidden", "é"}));
  EXPECT_EQ(got->cwd, "/home");

  (*first)->release();  // as before a restart: the next start is the primary
  auto third = InstanceLock::acquire(tmp.path(), kApp);
  ASSERT_TRUE(third.ok());
  EXPECT_TRUE((*third)->primary());
}

TEST(SingleInstance, NoPrimaryMeansNoHandOver) {
  TempDir tmp;
  const auto start = std::chrono::steady_clock::now();
  // No socket file exists, so every connect fails and the call gives up at its deadline. The bound
  // checks that it does not hang far beyond that.
  EXPECT_FALSE(hand_over_to_primary(tmp.path(), kApp, {{"x"}, "/"}, 300ms));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
}

TEST(SingleInstance, GarbageIsRefused) {
  TempDir tmp;
  auto lock = InstanceLock::acquire(tmp.path(), kApp);
  ASSERT_TRUE(lock.ok());
  // Plain text, a message larger than the cap, and args holding a number: each must give nothing.
  for (std::string junk : {std::string("not json\n"), std::string(70000, '{'), std::string("{\"args\":[1]}\n")}) {
    const int s = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, (tmp.path() / "app.keldra.Test.sock").c_str());
    ASSERT_EQ(connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // MSG_DONTWAIT keeps the oversized write from blocking on a full buffer before anyone reads.
    send(s, junk.data(), junk.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    EXPECT_FALSE(serve_one(**lock));
    close(s);
  }
}

TEST(SingleInstance, PeerOfAnotherUserIsRefused) {
  // Switching a child to another user needs root.
  if (getuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
  TempDir tmp;
  // Opened to everyone so the unprivileged child reaches the socket at all. The refusal then comes
  // from the peer check, not from file permissions.
  chmod(tmp.path().c_str(), 0777);
  auto lock = InstanceLock::acquire(tmp.path(), kApp);
  ASSERT_TRUE(lock.ok());
  chmod((tmp.path() / "app.keldra.Test.sock").c_str(), 0666);  // let the stranger reach it
  const pid_t child = fork();
  if (child == 0) {
    // A failed switch exits 3, which the final check counts as a failure.
    if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0) _exit(3);
    _exit(hand_over_to_primary(tmp.path(), kApp, {{"x"}, "/"}, 3s) ? 0 : 1);
  }
  EXPECT_FALSE(serve_one(**lock));
  int status = 0;
  waitpid(child, &status, 0);
  // Exit 1 means the child's hand-over got no "ok".
  EXPECT_EQ(WEXITSTATUS(status), 1);
}

TEST(SingleInstance, RuntimeFolderMustBePrivate) {
  TempDir tmp;
  const fs::path runtime = tmp.path() / "run";
  fs::create_directory(runtime);
  chmod(runtime.c_str(), 0700);
  ScopedEnv runtime_dir("XDG_RUNTIME_DIR", runtime);
  ScopedEnv cache_home("XDG_CACHE_HOME", tmp.path() / "cache");
  // A private runtime folder is taken as it is.
  EXPECT_EQ(*private_runtime_folder(kApp), runtime);
  // Opening the folder to group and others makes it unusable, so the cache fallback is created
  // with owner-only rights.
  chmod(runtime.c_str(), 0755);
  const fs::path fallback = tmp.path() / "cache" / kApp;
  EXPECT_EQ(*private_runtime_folder(kApp), fallback);
  EXPECT_EQ(fs::status(fallback).permissions() & fs::perms::all, fs::perms::owner_all);
}

}  // namespace
}  // namespace keldra::platform

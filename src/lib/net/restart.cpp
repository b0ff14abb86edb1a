/*
 * Restarts into a program: it spawns the program with the given arguments and the current
 * environment, then ends this process through exit_process. The child starts with only descriptors
 * 0-2 open, no blocked signals and default handling for every signal. The three-argument form
 * exits with _exit.
 */
#include "lib/net/restart.h"

#include <spawn.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

extern char** environ;

namespace keldra::net {

Status restart_process(const std::string& program, const std::vector<std::string>& argv,
                       const std::function<void()>& release, const std::function<void(int)>& exit_process) {
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  // Descriptors 3 and up are closed in the child, so it inherits none of this process's files or
  // sockets.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  // Together with the flags below, this clears whatever the parent blocked or ignored, so the
  // child starts from a plain signal state.
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  // Runs before the spawn, so it has already run even when the spawn then fails.
  release();
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, &attributes, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // posix_spawn returns the error number itself rather than setting errno. On failure exit_process
  // is not called.
  if (rc != 0) return Error{std::strerror(rc)};
  exit_process(0);
  return {};
}

Status restart_process(const std::string& program, const std::vector<std::string>& argv,
                       const std::function<void()>& release) {
  // _exit ends the process at once, skipping atexit handlers and static destructors.
  return restart_process(program, argv, release, [](int code) { _exit(code); });
}

}  // namespace keldra::net

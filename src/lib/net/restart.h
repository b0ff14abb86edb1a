#pragma once
// Restarting the program in place: after an update the new file must run
// as a new process with the same arguments and environment.

#include <functional>
#include <string>
#include <vector>

#include "base/result.h"

namespace keldra::net {

// Runs `release` (the single-instance lock and socket must be free before
// the new process starts, or it would hand over to this one and exit), then
// starts `program` with `argv` (argv[0] included) and this process's
// environment through posix_spawn, descriptors above 2 closed and signals
// at their defaults, then calls `exit_process(0)`. When the start fails,
// answers the system's text and does not call `exit_process`.
Status restart_process(const std::string& program, const std::vector<std::string>& argv,
                       const std::function<void()>& release, const std::function<void(int)>& exit_process);

// restart_process ending with _exit: no static destructors run while other
// threads may still use them.
Status restart_process(const std::string& program, const std::vector<std::string>& argv,
                       const std::function<void()>& release);

}  // namespace keldra::net

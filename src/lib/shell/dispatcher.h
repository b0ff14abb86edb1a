#pragma once
// The program's seven own commands, by name. Five answer at once on the
// event-loop thread; the two history queries run on the job pool and answer
// when they finish. Plugin commands never come here.

#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/shell/job_pool.h"
#include "lib/shell/responder.h"
#include "lib/shell/shell.h"

namespace keldra {

struct DispatchContext {
  DesktopState& desktop;
  const std::optional<GameplayState>& gameplay;  // registered by setup
  std::function<std::vector<std::filesystem::path>()> install_roots;
  JobPool& jobs;
};

// False for a name that is none of the seven (the caller answers "not
// found"); otherwise the call is answered through `respond`, now or later.
bool dispatch_command(std::string_view name, const nlohmann::json& args, Responder respond,
                      DispatchContext& context);

}  // namespace keldra

#pragma once
// The plugins that reach the outside: the HTTP bridge's five commands, the
// updater's check and install with its update handles, and the restart.

#include <functional>
#include <string>
#include <vector>

#include "lib/app/plugins.h"
#include "lib/net/http_client.h"
#include "lib/shell/job_pool.h"

namespace keldra {

struct NetPluginEnvironment {
  const config::ApplicationContext& context;
  std::string program_path;        // the running program, resolved at start
  std::vector<std::string> argv;   // as the program was started
  net::HttpOptions http;           // test builds add a CA and loopback fakes
  PostToLoop post;                 // answers go back to the event loop
  JobPool& jobs;                   // the update check and download run here
  // Sends an event to the page (the updater's progress channel).
  std::function<void(const std::string& event, const std::string& payload_json)> emit;
  // Frees the single-instance lock and tears the window down before a restart.
  std::function<void()> release_for_restart;
};

// Adds the handlers to `host`; they live as long as the host.
void add_net_plugins(PluginHost& host, NetPluginEnvironment env);

}  // namespace keldra

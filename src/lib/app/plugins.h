#pragma once
// The plugin commands the page uses ("plugin:<plugin>|<command>"), each
// checked against the grants first. A granted command the program does not
// implement answers a clear error; anything else is refused by the check.

#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "lib/config/context.h"
#include "lib/shell/responder.h"

namespace keldra {

struct PluginEnvironment {
  const config::ApplicationContext& context;
  std::string program_path;  // the running program, resolved at start
  // A click on a notification the page sent, with the view it names ("" for
  // none); on the main loop.
  std::function<void(const std::string& view)> notification_activated = {};
};

// The view a notification is about (the call's `view`, beside its options),
// when it is a plain view id (lower-case letters and "-", at most 40); else "".
std::string notification_view(const nlohmann::json& args);

class PluginHost {
 public:
  using Handler = std::function<void(const nlohmann::json& args, const std::string& address,
                                     Responder respond)>;
  explicit PluginHost(PluginEnvironment env);

  // Checks the grant (and the address of an allow-list command), then runs
  // the plugin. Always answers through `respond`.
  void call(const std::string& command, const nlohmann::json& args, Responder respond);

  // Adds or replaces the handler of one granted command.
  void add(std::string command, Handler handler) { handlers_[std::move(command)] = std::move(handler); }

 private:
  void add_builtin();

  PluginEnvironment env_;
  std::map<std::string, Handler, std::less<>> handlers_;
  std::atomic<long long> next_listener_{1};
};

// The address a command carries, for the allow-list check: `url` of the link
// opener, `clientConfig.url` of the HTTP bridge's fetch.
std::optional<std::string> call_address(std::string_view command, const nlohmann::json& args);

// The running program's own file: $APPIMAGE when run as an AppImage, else
// /proc/self/exe. Read once at start, before an update can replace the file.
std::string resolve_program_path();

// The rule of resolve_program_path: `appimage` only when `appdir` is set and
// `exe` (the resolved /proc/self/exe) lies inside it, else `exe`.
std::string program_path(const char* appimage, const char* appdir, const std::string& exe);

}  // namespace keldra

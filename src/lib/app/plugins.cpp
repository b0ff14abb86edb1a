/*
 * PluginHost runs the page's "plugin:..." commands. call finds an address in the arguments for the
 * two commands that carry one, checks the grant with it, and only then looks up a handler. The
 * builtin handlers are registered at construction, covering version, event listening ids,
 * autostart, notifications and opening links; add can later replace them. Also defines the
 * AppImage-aware rule for the program's own path, and how a notification names its view.
 */
#include "lib/app/plugins.h"

#include <unistd.h>

#include <gio/gio.h>

#include <filesystem>

#include "lib/platform/autostart.h"
#include "lib/platform/notifications.h"

namespace keldra {

using json = nlohmann::json;

// Only these two commands carry an address. A url that is present but not a string gives "" rather
// than nullopt, so it is still checked, and the handlers refuse an empty address.
std::optional<std::string> call_address(std::string_view command, const json& args) {
  const json* url = nullptr;
  if (command == "plugin:opener|open_url" && args.contains("url")) {
    url = &args["url"];
  } else if (command == "plugin:http|fetch" && args.contains("clientConfig") &&
             args["clientConfig"].is_object() && args["clientConfig"].contains("url")) {
    url = &args["clientConfig"]["url"];
  }
  if (!url) return std::nullopt;
  return url->is_string() ? url->get<std::string>() : std::string();
}

std::string program_path(const char* appimage, const char* appdir, const std::string& exe) {
  // Both variables must be absolute paths; anything else falls back to the plain executable path.
  if (!appimage || appimage[0] != '/' || !appdir || appdir[0] != '/' || exe.empty()) return exe;
  // Another AppImage that starts us passes its own variables on: only an
  // AppImage whose mounted folder holds this very program is ours.
  std::error_code ec;
  std::string folder = std::filesystem::canonical(appdir, ec).string();
  if (ec || folder.empty()) return exe;
  // The trailing "/" stops a folder "/tmp/.mount_ab" from claiming "/tmp/.mount_abc/app".
  if (folder.back() != '/') folder += '/';
  return exe.starts_with(folder) ? std::string(appimage) : exe;
}

std::string resolve_program_path() {
  char buf[4096];
  // readlink adds no terminator, so only the returned n bytes are used. On failure (n = -1) exe is
  // empty, and program_path then returns "".
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  const std::string exe = n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
  return program_path(std::getenv("APPIMAGE"), std::getenv("APPDIR"), exe);
}

std::string notification_view(const json& args) {
  if (!args.is_object() || !args.contains("view") || !args["view"].is_string()) return {};
  const std::string view = args["view"].get<std::string>();
  // For example, "ship-list" is kept, while "Ship", "a/b" or a 41-letter id give "".
  const bool plain = !view.empty() && view.size() <= 40 &&
                     view.find_first_not_of("abcdefghijklmnopqrstuvwxyz-") == std::string::npos;
  return plain ? view : std::string();
}

// The builtins go in first, so a later add for the same command replaces them.
PluginHost::PluginHost(PluginEnvironment env) : env_(std::move(env)) { add_builtin(); }

void PluginHost::call(const std::string& command, const json& args, Responder respond) {
  const auto address = call_address(command, args);
  // The handler later receives the string this check returns as its address, not the raw value
  // from the arguments. Grants are checked before the handler lookup, so an ungranted command
  // never learns whether it is implemented.
  config::PluginCall check{command, "main", true, std::nullopt};
  if (address) check.address = *address;
  auto admitted = config::check_plugin_call(env_.context.capabilities, check);
  if (!admitted) {
    respond(Error{admitted.error()});
    return;
  }
  const auto it = handlers_.find(command);
  if (it == handlers_.end()) {
    respond(Error{command + " is granted but not available in this program."});
    return;
  }
  it->second(args, *admitted, std::move(respond));
}

void PluginHost::add_builtin() {
  const std::string app_id = env_.context.config.identifier;
  const std::string name = env_.context.config.product_name;
  // Quotes a string as a JSON string value.
  const auto text = [](const std::string& s) { return json(s).dump(); };

  add("plugin:app|version", [this, text](const json&, const std::string&, Responder respond) {
    respond(text(env_.context.config.version));
  });

  // Listening is kept by the page's own bridge script; the grant is what counts here.
  add("plugin:event|listen", [this](const json& args, const std::string&, Responder respond) {
    if (!args.contains("event") || !args["event"].is_string()) {
      respond(Error{"plugin:event|listen needs the name of an event."});
      return;
    }
    // Ids come from an atomic counter starting at 1. Only the event name is validated.
    respond(std::to_string(next_listener_++));
  });
  add("plugin:event|unlisten",
      [](const json&, const std::string&, Responder respond) { respond(std::string("null")); });

  add("plugin:autostart|is_enabled", [app_id](const json&, const std::string&, Responder respond) {
    auto enabled = platform::autostart_is_enabled(app_id);
    respond(enabled ? Result<std::string>(std::string(*enabled ? "true" : "false"))
                    : Result<std::string>(Error{enabled.error()}));
  });
  add("plugin:autostart|enable", [this, app_id, name](const json&, const std::string&, Responder respond) {
    // Registers the resolved program path with the "--hidden" argument.
    auto done = platform::autostart_enable(app_id, name, env_.program_path, {"--hidden"});
    respond(done ? Result<std::string>(std::string("null")) : Result<std::string>(Error{done.error()}));
  });
  add("plugin:autostart|disable", [app_id](const json&, const std::string&, Responder respond) {
    auto done = platform::autostart_disable(app_id);
    respond(done ? Result<std::string>(std::string("null")) : Result<std::string>(Error{done.error()}));
  });

  add("plugin:notification|is_permission_granted",
      [](const json&, const std::string&, Responder respond) {
        respond(std::string(platform::notification_permission_granted() ? "true" : "false"));
      });
  add("plugin:notification|request_permission",
      [](const json&, const std::string&, Responder respond) { respond(std::string("\"granted\"")); });
  add("plugin:notification|notify", [this, app_id](const json& args, const std::string&, Responder respond) {
    // Title and body come from "options" when it is an object, otherwise from the arguments
    // themselves; a missing or non-string field becomes "". The view is always read at the top
    // level of the arguments.
    const json& options = args.contains("options") && args["options"].is_object() ? args["options"] : args;
    const auto field = [&](const char* key) {
      return options.contains(key) && options[key].is_string() ? options[key].get<std::string>() : std::string();
    };
    std::function<void()> activated;
    if (env_.notification_activated)
      activated = [on = env_.notification_activated, view = notification_view(args)] { on(view); };
    platform::send_notification(app_id, field("title"), field("body"), std::move(activated), [respond](Status shown) {
      respond(shown ? Result<std::string>(std::string("null")) : Result<std::string>(Error{shown.error()}));
    });
  });

  add("plugin:opener|open_url", [](const json&, const std::string& address, Responder respond) {
    if (address.empty()) {
      respond(Error{"plugin:opener|open_url needs an address."});
      return;
    }
    // The system's default browser, never through a shell.
    auto* held = new Responder(std::move(respond));
    g_app_info_launch_default_for_uri_async(
        address.c_str(), nullptr, nullptr,
        [](GObject*, GAsyncResult* result, gpointer data) {
          std::unique_ptr<Responder> r(static_cast<Responder*>(data));
          GError* error = nullptr;
          if (g_app_info_launch_default_for_uri_finish(result, &error)) {
            (*r)(std::string("null"));
          } else {
            (*r)(Error{error ? error->message : "The address could not be opened."});
            g_clear_error(&error);
          }
        },
        held);
  });
}

}  // namespace keldra

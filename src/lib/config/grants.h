#pragma once
// Capability grants: which plugin commands the page may call, and which of
// them carry an address allow-list. The program's own commands need none.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "lib/config/allow_list.h"

namespace keldra::config {

struct Grant {
  std::string command;     // "plugin:" + plugin + "|" + command, e.g. "plugin:http|fetch"
  std::string allow_list;  // name of the AllowList the command carries, or ""
};

// One grant set: for the window `window`, and only for the page loaded from
// the program's own assets in it.
struct Capabilities {
  std::string window;
  std::vector<Grant> allowed;
  std::vector<AllowList> allow_lists;
};

// True for names that begin "plugin:"; only those go through check_plugin_call.
bool is_plugin_command(std::string_view name);

// The grant of `command`, or nullptr when it is not granted.
const Grant* find_grant(const Capabilities& caps, std::string_view command);

// The allow-list called `name`, or nullptr.
const AllowList* find_allow_list(const Capabilities& caps, std::string_view name);

struct PluginCall {
  std::string_view command;
  std::string_view window;               // label of the calling window
  bool from_local_page = false;          // the caller is the program's own page
  std::optional<std::string_view> address;  // for commands that act on an address
};

// The check before a plugin runs a command of the page. Refused with a text
// naming the command when it is not granted, comes from another window or
// from an outside page; a granted command that carries an allow-list and is
// called with an address then has the address checked (check_address).
// Answers the normalised address to use, or "" when the call has none.
Result<std::string> check_plugin_call(const Capabilities& caps, const PluginCall& call);

}  // namespace keldra::config

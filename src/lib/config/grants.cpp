#include "lib/config/grants.h"

#include <algorithm>

namespace keldra::config {

bool is_plugin_command(std::string_view name) { return name.starts_with("plugin:"); }

const Grant* find_grant(const Capabilities& caps, std::string_view command) {
  auto it = std::find_if(caps.allowed.begin(), caps.allowed.end(),
                         [&](const Grant& g) { return g.command == command; });
  return it == caps.allowed.end() ? nullptr : &*it;
}

const AllowList* find_allow_list(const Capabilities& caps, std::string_view name) {
  auto it = std::find_if(caps.allow_lists.begin(), caps.allow_lists.end(),
                         [&](const AllowList& l) { return l.name == name; });
  return it == caps.allow_lists.end() ? nullptr : &*it;
}

Result<std::string> check_plugin_call(const Capabilities& caps, const PluginCall& call) {
  const std::string name(call.command);
  const Grant* grant = find_grant(caps, call.command);
  if (!grant) return Error{name + " not allowed."};
  if (call.window != caps.window) {
    return Error{name + " not allowed in the window \"" + std::string(call.window) + "\"."};
  }
  if (!call.from_local_page) return Error{name + " not allowed from an outside page."};
  if (grant->allow_list.empty() || !call.address) return std::string();
  const AllowList* list = find_allow_list(caps, grant->allow_list);
  // A grant naming a list that does not exist admits no address at all.
  if (!list) return Error{name + " has no allow-list \"" + grant->allow_list + "\"."};
  return check_address(*list, *call.address);
}

}  // namespace keldra::config

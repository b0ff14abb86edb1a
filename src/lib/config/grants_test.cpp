#include "lib/config/grants.h"

#include <gtest/gtest.h>

#include <map>

#include "base/test_util.h"
#include "lib/config/built_in.h"

namespace keldra::config {
namespace {

class BuiltInGrants : public ::testing::Test {
 protected:
  Result<std::string> call(std::string_view command, std::optional<std::string_view> address = std::nullopt) {
    return check_plugin_call(caps, PluginCall{command, "main", true, address});
  }
  Capabilities caps = built_in_capabilities();
};

TEST_F(BuiltInGrants, GrantTheConfiguredCommandsToMain) {
  EXPECT_EQ(caps.window, "main");
  EXPECT_EQ(caps.allowed.size(), 122u);
  std::map<std::string, int> per_plugin;
  std::map<std::string, std::string> with_list;
  for (const Grant& g : caps.allowed) {
    ASSERT_TRUE(g.command.starts_with("plugin:")) << g.command;
    const size_t bar = g.command.find('|');
    ASSERT_NE(bar, std::string::npos) << g.command;
    ++per_plugin[g.command.substr(7, bar - 7)];
    if (!g.allow_list.empty()) with_list[g.command] = g.allow_list;
  }
  const std::map<std::string, int> expected = {
      {"app", 8},   {"autostart", 3}, {"event", 4},     {"http", 5},     {"image", 5},
      {"menu", 22}, {"notification", 16}, {"opener", 1}, {"path", 8},    {"process", 1},
      {"resources", 1}, {"tray", 12}, {"updater", 4},    {"webview", 4},  {"window", 28},
  };
  EXPECT_EQ(per_plugin, expected);
  const std::map<std::string, std::string> expected_lists = {
      {"plugin:http|fetch", "fetch"},           {"plugin:http|fetch_cancel", "fetch"},
      {"plugin:http|fetch_cancel_body", "fetch"}, {"plugin:http|fetch_read_body", "fetch"},
      {"plugin:http|fetch_send", "fetch"},      {"plugin:opener|open_url", "opener"},
  };
  EXPECT_EQ(with_list, expected_lists);
}

TEST_F(BuiltInGrants, AdmitWhatThePageUses) {
  for (const char* command :
       {"plugin:app|version", "plugin:autostart|enable", "plugin:autostart|disable", "plugin:autostart|is_enabled",
        "plugin:event|listen", "plugin:event|unlisten", "plugin:http|fetch_send", "plugin:http|fetch_read_body",
        "plugin:http|fetch_cancel", "plugin:http|fetch_cancel_body", "plugin:notification|is_permission_granted",
        "plugin:notification|request_permission", "plugin:notification|notify", "plugin:process|restart",
        "plugin:resources|close", "plugin:updater|check", "plugin:updater|download_and_install"}) {
    Result<std::string> r = call(command);
    ASSERT_TRUE(r.ok()) << command << ": " << r.error();
    EXPECT_EQ(*r, "") << command;
  }
}

TEST_F(BuiltInGrants, RefuseWhatIsNotGrantedNamingTheCommand) {
  for (const char* command :
       {"plugin:process|exit", "plugin:opener|open_path", "plugin:opener|reveal_item_in_dir",
        "plugin:window|set_title", "plugin:window|set_size", "plugin:window|close", "plugin:window|set_position",
        "plugin:webview|set_webview_zoom", "plugin:http|fetch ", "plugin:HTTP|fetch", "plugin:http|",
        "plugin:", "http|fetch", "fetch"}) {
    Result<std::string> r = call(command);
    ASSERT_FALSE(r.ok()) << command;
    EXPECT_EQ(r.error(), std::string(command) + " not allowed.");
  }
}

TEST_F(BuiltInGrants, RefuseOtherWindowsAndOutsidePages) {
  Result<std::string> other = check_plugin_call(caps, PluginCall{"plugin:app|version", "second", true, {}});
  ASSERT_FALSE(other.ok());
  EXPECT_EQ(other.error(), "plugin:app|version not allowed in the window \"second\".");
  Result<std::string> outside = check_plugin_call(caps, PluginCall{"plugin:app|version", "main", false, {}});
  ASSERT_FALSE(outside.ok());
  EXPECT_EQ(outside.error(), "plugin:app|version not allowed from an outside page.");
}

TEST_F(BuiltInGrants, CheckTheAddressOfAllowListCommands) {
  Result<std::string> fetched = call("plugin:http|fetch", "https://API.uexcorp.space/2.0/x/../ships");
  ASSERT_OK(fetched);
  EXPECT_EQ(*fetched, "https://api.uexcorp.space/2.0/ships");

  Result<std::string> not_fetched = call("plugin:http|fetch", "https://robertsspaceindustries.com/");
  ASSERT_FALSE(not_fetched.ok());
  EXPECT_NE(not_fetched.error().find("https://robertsspaceindustries.com/"), std::string::npos);

  EXPECT_TRUE(call("plugin:opener|open_url", "https://robertsspaceindustries.com/").ok());
  EXPECT_FALSE(call("plugin:opener|open_url", "https://api.uexcorp.space/2.0/ships").ok());
  EXPECT_FALSE(call("plugin:opener|open_url", "file:///etc/passwd").ok());
  // A command without an allow-list ignores an address.
  EXPECT_TRUE(call("plugin:app|version", "file:///etc/passwd").ok());
}

TEST(OwnCommands, NeverReachTheGrantCheck) {
  for (const char* name : {"rescan_game_logs", "set_close_to_tray", "set_game_log_path", "get_gameplay_status",
                           "auto_detect_game_log", "get_gameplay_snapshot", "get_gameplay_drilldown"}) {
    EXPECT_FALSE(is_plugin_command(name)) << name;
  }
  EXPECT_TRUE(is_plugin_command("plugin:http|fetch"));
  EXPECT_FALSE(is_plugin_command("Plugin:http|fetch"));
}

TEST(GrantCheck, AGrantNamingAMissingListAdmitsNoAddress) {
  const Capabilities caps{"main", {{"plugin:http|fetch", "nowhere"}}, {}};
  EXPECT_FALSE(check_plugin_call(caps, PluginCall{"plugin:http|fetch", "main", true, "https://a.example/"}).ok());
  EXPECT_TRUE(check_plugin_call(caps, PluginCall{"plugin:http|fetch", "main", true, {}}).ok());
}

}  // namespace
}  // namespace keldra::config

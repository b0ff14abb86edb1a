/*
 * Table-driven tests for the bridge and the plugin host: message checks, the nesting limit,
 * navigation verdicts, reply envelopes, plugin grants, call addresses, notification views and the
 * choice of program path. Each test runs every case through one function and reports the failing
 * input. The plugin cases read the host's answer right after host.call returns, so they rely on
 * the host responding before call returns.
 */
#include "lib/app/bridge.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/test_util.h"
#include "lib/app/plugins.h"

namespace keldra {
namespace {

using json = nlohmann::json;

TEST(Bridge, MessagesAreCheckedBeforeAnythingRuns) {
  const std::string token = new_bridge_token();
  // 64 characters is 32 random bytes at two hex digits each. The second call differing shows each
  // token is new.
  EXPECT_EQ(token.size(), 64u);
  EXPECT_NE(token, new_bridge_token());
  const std::string page = "keldra://localhost/index.html";
  struct Case {
    json message;
    std::string uri;
    bool ok;
  };
  // The accepted cases show that args may be absent, null or an object. The refused ones cover
  // each check in check_bridge_message in turn.
  const Case cases[] = {
      {{{"token", token}, {"cmd", "get_gameplay_status"}}, page, true},
      {{{"token", token}, {"cmd", "x"}, {"args", nullptr}}, page, true},
      {{{"token", token}, {"cmd", "x"}, {"args", {{"a", 1}}}}, page, true},
      {{{"cmd", "get_gameplay_status"}}, page, false},                               // no token
      {{{"token", "guess"}, {"cmd", "x"}}, page, false},                             // wrong token
      {{{"token", token.substr(0, 63) + (token.back() == '0' ? "1" : "0")}, {"cmd", "x"}}, page, false},
      {{{"token", 42}, {"cmd", "x"}}, page, false},
      {{{"token", token}, {"cmd", "x"}}, "https://robertsspaceindustries.com/", false},  // left the page
      {{{"token", token}, {"cmd", "x"}}, "keldra://localhost.evil/", false},
      {{{"token", token}}, page, false},                                             // no command
      {{{"token", token}, {"cmd", ""}}, page, false},
      {{{"token", token}, {"cmd", "x"}, {"args", json::array()}}, page, false},      // args not an object
      {json::array(), page, false},
  };
  // Every accepted call must carry object args, including the cases where args was null or
  // missing.
  for (const Case& c : cases) {
    auto call = check_bridge_message(c.message, token, c.uri);
    EXPECT_EQ(call.ok(), c.ok) << c.message.dump();
    if (call) {
      EXPECT_TRUE(call->args.is_object());
    }
  }
}

TEST(Bridge, DeepNestingIsRefusedBeforeItIsParsed) {
  // nested(d) builds d opening brackets followed by d closing ones; for example nested(2) is [[]].
  const auto nested = [](int depth, std::string_view inner = "") {
    return std::string(static_cast<size_t>(depth), '[') + std::string(inner) +
           std::string(static_cast<size_t>(depth), ']');
  };
  struct Case {
    std::string text;
    bool decoded;
  } cases[] = {
      {nested(kMaxMessageDepth), true},
      {nested(kMaxMessageDepth + 1), false},
      {nested(100000), false},  // a hostile frame's message, token or not
      {"{\"token\":\"x\",\"args\":" + nested(kMaxMessageDepth + 1) + "}", false},
      // brackets inside strings, escaped quotes included, are text
      {"{\"cmd\":\"" + std::string(1000, '[') + "\\\"" + std::string(1000, '{') + "\"}", true},
      {"not json", false},
  };
  // Exactly kMaxMessageDepth levels decode and one more fails, even inside an object. The string
  // of 2000 brackets with an escaped quote still decodes, because the scan ignores string
  // contents.
  for (const Case& c : cases) {
    EXPECT_EQ(decode_bridge_message(c.text).ok(), c.decoded) << c.text.substr(0, 80);
  }
  // The nesting error, not the JSON error, is reported, which shows the scan refused the text
  // before the parser ran.
  EXPECT_EQ(decode_bridge_message(nested(100000)).error(), "The message is nested too deeply.");
}

TEST(Bridge, NavigationIsDecidedBeforeAnyRequest) {
  // Frame hosts without a port, so only the default https port matches them.
  const std::vector<std::string> frames = {"www.youtube.com", "player.vimeo.com"};
  using V = NavigationVerdict;
  // A port on an allowed host, or plain http, leaves the address unlisted; without a click it is
  // refused. A listed host aimed at "_top" only goes to the opener.
  const struct {
    const char* uri;
    const char* frame;
    bool gesture;
    V verdict;
  } cases[] = {
      {"keldra://localhost/index.html", "", false, V::kUse},
      {"blob:keldra://localhost/0b7e", "", false, V::kUse},
      {"about:srcdoc", "", false, V::kUse},
      // an outside frame blanking the page, with or without a click
      {"about:blank", "", true, V::kRefuse},
      {"about:blank", "_top", false, V::kRefuse},
      {"https://www.youtube.com/embed/x", "", false, V::kUse},     // the page's video frame
      {"https://www.youtube.com/watch?v=x", "_top", true, V::kOpenOutside},
      {"https://www.youtube.com:8443/embed/x", "", false, V::kRefuse},
      {"http://www.youtube.com/embed/x", "", false, V::kRefuse},  // frames are https only
      {"https://robertsspaceindustries.com/comm-link/", "", true, V::kOpenOutside},
      {"https://robertsspaceindustries.com/comm-link/", "", false, V::kRefuse},
      {"http://evil.example/", "", true, V::kOpenOutside},       // the opener's list refuses it
      {"blob:https://evil.example/0b7e", "", true, V::kRefuse},
      {"javascript:alert(1)", "", true, V::kRefuse},
      {"data:text/html,x", "", true, V::kRefuse},
      {"file:///etc/passwd", "", true, V::kRefuse},
  };
  // All cases share the same frame-host list.
  for (const auto& c : cases) {
    EXPECT_EQ(decide_navigation(c.uri, c.frame, c.gesture, frames), c.verdict)
        << c.uri << " frame \"" << c.frame << "\" gesture " << c.gesture;
  }
}

TEST(Bridge, RepliesAreEnvelopes) {
  // The value is passed through as raw JSON, while the error's inner quotes are escaped inside a
  // JSON string.
  EXPECT_EQ(bridge_reply(std::string("{\"a\":1}")), "{\"ok\":true,\"value\":{\"a\":1}}");
  EXPECT_EQ(bridge_reply(Error{"database is \"locked\""}),
            "{\"ok\":false,\"error\":\"database is \\\"locked\\\"\"}");
  // The invalid byte comes back as the replacement character rather than failing the reply.
  EXPECT_EQ(bridge_reply(Error{"bad \xFF byte"}), "{\"ok\":false,\"error\":\"bad \xEF\xBF\xBD byte\"}");
  const std::string script = bridge_script("abc");
  // The token appears in the script as a quoted JSON literal.
  EXPECT_NE(script.find("const token = \"abc\";"), std::string::npos);
}

TEST(Plugins, GrantsAndAddressesAreCheckedFirst) {
  const config::ApplicationContext context = config::generate_context();
  // The environment gets a fixed program path and no notification callback.
  PluginHost host(PluginEnvironment{context, "/usr/bin/keldra"});
  bool opened = false;
  // The real opener is replaced by a stub, so the test sees whether a URL got past the host's
  // checks without opening anything.
  host.add("plugin:opener|open_url", [&](const json&, const std::string&, Responder r) {
    opened = true;
    r(std::string("null"));
  });
  auto answer = [&](const std::string& cmd, const json& args) {
    Result<std::string> got = Error{"no answer"};
    // got stays "no answer" unless the responder runs before call returns.
    host.call(cmd, args, [&](Result<std::string> r) { got = std::move(r); });
    return got;
  };

  // Ungranted commands are refused with an error that names the command. A granted one without an
  // implementation gets its own distinct message.
  auto exit = answer("plugin:process|exit", json::object());
  ASSERT_FALSE(exit.ok());
  EXPECT_NE(exit.error().find("plugin:process|exit"), std::string::npos);
  EXPECT_FALSE(answer("plugin:opener|open_path", {{"path", "/etc"}}).ok());
  EXPECT_FALSE(answer("plugin:window|set_title", {{"title", "x"}}).ok());
  auto unimplemented = answer("plugin:window|title", json::object());
  EXPECT_EQ(unimplemented.error(), "plugin:window|title is granted but not available in this program.");

  // A URL the opener's list refuses and a non-string url never reach the stub; only the allowed
  // address sets opened.
  EXPECT_FALSE(answer("plugin:opener|open_url", {{"url", "https://api.uexcorp.space/2.0/x"}}).ok());
  EXPECT_FALSE(answer("plugin:opener|open_url", {{"url", 5}}).ok());
  EXPECT_FALSE(opened);
  EXPECT_TRUE(answer("plugin:opener|open_url", {{"url", "https://robertsspaceindustries.com/"}}).ok());
  EXPECT_TRUE(opened);

  EXPECT_EQ(*answer("plugin:app|version", json::object()), "\"0.32.1\"");
  EXPECT_EQ(*answer("plugin:notification|request_permission", json::object()), "\"granted\"");
  auto first = answer("plugin:event|listen", {{"event", "tray-refresh"}});
  auto second = answer("plugin:event|listen", {{"event", "tray-refresh"}});
  // Two listens on the same event get different ids.
  EXPECT_NE(*first, *second);
}

TEST(Plugins, AddressOfACall) {
  // For open_url the address is the top-level url; for fetch it is clientConfig.url. No address
  // gives nullopt, and a url that is not a string gives an empty string.
  EXPECT_EQ(call_address("plugin:opener|open_url", {{"url", "https://x/"}}), "https://x/");
  EXPECT_EQ(call_address("plugin:http|fetch", {{"clientConfig", {{"url", "https://y/"}}}}), "https://y/");
  EXPECT_EQ(call_address("plugin:http|fetch", {{"url", "https://y/"}}), std::nullopt);
  EXPECT_EQ(call_address("plugin:http|fetch_send", {{"rid", 1}}), std::nullopt);
  EXPECT_EQ(call_address("plugin:opener|open_url", {{"url", 3}}), "");
}

TEST(Plugins, ANotificationNamesOnlyAPlainView) {
  using json = nlohmann::json;
  const std::pair<json, std::string> cases[] = {
      {{{"options", {{"title", "t"}}}, {"view", "patch-notes"}}, "patch-notes"},
      {{{"options", {{"title", "t"}}}}, ""},
      {{{"view", 3}}, ""},
      {{{"view", "News"}}, ""},
      {{{"view", "x'); alert(1); //"}}, ""},
      {{{"view", std::string(41, 'a')}}, ""},
      {json::array(), ""},
  };
  // Only the plain lower-case name survives. A missing or non-string view, capitals, punctuation,
  // 41 characters or non-object args all give an empty view.
  for (const auto& [args, view] : cases) EXPECT_EQ(notification_view(args), view) << args.dump();
}

TEST(Plugins, AppImageIsTrustedOnlyWhenItsFolderHoldsTheProgram) {
  namespace fs = std::filesystem;
  const testing::TempDir folder("keldra-appdir");
  // The temporary folder is resolved with canonical so its path compares equal to the executable
  // paths built from it.
  const std::string dir = fs::canonical(folder.path()).string();
  fs::create_directories(dir + "/usr/bin");
  const std::string inside = dir + "/usr/bin/keldra", outside = "/usr/local/bin/keldra";
  const std::string sibling = dir + "-other/keldra";  // a folder whose name only begins the same
  const struct {
    const char* appimage;
    const char* appdir;
    std::string exe;
    std::string expected;
  } cases[] = {
      {"/home/u/Keldra.AppImage", dir.c_str(), inside, "/home/u/Keldra.AppImage"},
      {"/home/u/Other.AppImage", dir.c_str(), outside, outside},  // started by another AppImage
      {"/home/u/Other.AppImage", nullptr, outside, outside},
      {"/home/u/Other.AppImage", dir.c_str(), sibling, sibling},
      {"/home/u/Keldra.AppImage", "/nonexistent-keldra-appdir", inside, inside},
      {"relative.AppImage", dir.c_str(), inside, inside},
      {nullptr, dir.c_str(), inside, inside},
  };
  // The AppImage path is chosen only when it is absolute, APPDIR exists and the executable lies
  // inside that folder (not merely beside one with a similar name). Otherwise the executable's own
  // path is returned.
  for (const auto& c : cases) {
    EXPECT_EQ(program_path(c.appimage, c.appdir, c.exe), c.expected)
        << (c.appimage ? c.appimage : "(unset)") << " / " << (c.appdir ? c.appdir : "(unset)") << " / " << c.exe;
  }
}

}  // namespace
}  // namespace keldra

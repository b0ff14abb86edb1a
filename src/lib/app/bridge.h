#pragma once
// The page's door to the back end: a script injected into the top frame of
// the program's own page, and the check every message passes before anything
// runs. Only the page holds the per-launch token; frames of other origins
// (embedded videos) can reach the message handler but not the token.

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace keldra {

inline constexpr std::string_view kPageOrigin = "keldra://localhost/";

// 32 random bytes as hex, new at every launch.
std::string new_bridge_token();

// The script defining window.__KELDRA_BRIDGE__ (invoke, listen) and the
// page-wide interception that hands outside links to the link opener.
std::string bridge_script(std::string_view token);

// The deepest nesting of arrays and objects a page message may have.
inline constexpr int kMaxMessageDepth = 64;

// Decodes a message's JSON text, refusing nesting deeper than
// kMaxMessageDepth before any of it is parsed (and before the token check):
// the parser would otherwise follow a hostile frame's nesting as deep as it
// goes.
Result<nlohmann::json> decode_bridge_message(std::string_view text);

struct BridgeCall {
  std::string command;
  nlohmann::json args;  // always an object
};

// The message must carry the token, come while the view shows the page's
// origin, and name a command with an object of arguments (none means {}).
Result<BridgeCall> check_bridge_message(const nlohmann::json& message, std::string_view token,
                                        std::string_view view_uri);

enum class NavigationVerdict { kUse, kRefuse, kOpenOutside };

// The web view's answer to a navigation, decided before any request is sent
// and without knowing which frame it is for (the web view does not say).
// Used: the page's origin, "about:srcdoc", the page's own blob: addresses,
// and https on one of `frame_hosts` (the video embeds; "host" or
// "host:port") unless aimed at
// "_top" or "_parent". Everything else never loads: an http(s) address
// clicked by the user (`user_gesture`) goes to the link opener, whose
// allow-list applies; the rest (about:blank, javascript:, data:, file:, ...)
// is refused.
NavigationVerdict decide_navigation(std::string_view uri, std::string_view frame_name, bool user_gesture,
                                    const std::vector<std::string>& frame_hosts);

// The envelope the page's promise resolves with: {ok, value} or {ok, error}.
std::string bridge_reply(const Result<std::string>& answer);

}  // namespace keldra

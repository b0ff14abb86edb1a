/*
 * Implements the page's bridge to the back end: a per-launch random token, the script that carries
 * it into the top frame, and the checks each message passes in order. decode_bridge_message bounds
 * the nesting before parsing, and check_bridge_message then verifies the token, the view's origin,
 * the command and the arguments. bridge_reply wraps a command's result in the envelope the
 * script's promise unpacks. decide_navigation sorts every navigation into load, refuse or hand to
 * the opener.
 */
#include "lib/app/bridge.h"

#include <sodium.h>

#include "lib/config/url.h"

namespace keldra {

using json = nlohmann::json;

std::string new_bridge_token() {
  if (sodium_init() < 0) std::abort();  // no randomness: nothing safe can run
  unsigned char bytes[32];
  randombytes_buf(bytes, sizeof bytes);
  char hex[2 * sizeof bytes + 1];
  // sodium_bin2hex writes 64 hex digits plus a terminating NUL, hence the 2*32+1 characters.
  sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
  return hex;
}

// The script defines nothing unless it runs in the top frame and the message handler exists. Each
// call posts {token, cmd, args} with args defaulting to {}, then resolves with reply.value or
// rejects with reply.error (or a fixed text when there is no reply).
std::string bridge_script(std::string_view token) {
  // The token enters the script as a JSON string literal through dump(), so quotes or backslashes
  // in it come out escaped.
  return R"js((() => {
  'use strict';
  const token = )js" + json(token).dump() + R"js(;
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.keldra;
  if (!handler || window.top !== window) return;
  const call = (cmd, args) =>
    handler.postMessage({ token, cmd, args: args === undefined || args === null ? {} : args }).then((reply) =>
      reply && reply.ok ? reply.value : Promise.reject(reply ? reply.error : 'The program did not answer.'));
  const listeners = new Map();
  const bridge = {
    invoke: (cmd, args) => call(String(cmd), args),
    listen: (event, onEvent) =>
      call('plugin:event|listen', { event: String(event) }).then((id) => {
        listeners.set(id, { event: String(event), onEvent });
        return () => {
          if (listeners.delete(id)) call('plugin:event|unlisten', { event: String(event), eventId: id }).catch(() => {});
        };
      }),
    __emit: (message) => {
      for (const listener of Array.from(listeners.values())) {
        if (listener.event !== message.event) continue;
        try { listener.onEvent(message.payload); } catch (error) { console.error(error); }
      }
    },
  };
  Object.defineProperty(window, '__KELDRA_BRIDGE__', { value: Object.freeze(bridge) });
  // Outside links open in the system's browser, once per click. A click the
  // page already handled (defaultPrevented) is left alone.
  window.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const link = event.target instanceof Element ? event.target.closest('a[href]') : null;
    if (!link || !(link.target === '_blank' || event.ctrlKey || event.shiftKey)) return;
    let address;
    try { address = new URL(link.href); } catch (error) { return; }
    if (!['http:', 'https:', 'mailto:', 'tel:'].includes(address.protocol)) return;
    event.preventDefault();
    call('plugin:opener|open_url', { url: link.href }).catch((error) => console.warn(error));
  });
})();)js";
}

Result<json> decode_bridge_message(std::string_view text) {
  int depth = 0;
  bool in_string = false;
  // One pass counts open brackets outside strings. Inside a string, a backslash skips the next
  // character, so an escaped quote does not end the string. For example, [["["]] reaches depth 2,
  // because the bracket inside the string is not counted.
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') ++i;  // the escaped character is no quote
      else if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      // The message is refused as soon as depth reaches kMaxMessageDepth + 1, before json::parse
      // ever sees the text.
      if (++depth > kMaxMessageDepth) return Error{"The message is nested too deeply."};
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  // With exceptions off, invalid JSON gives a discarded value instead of a throw.
  json message = json::parse(text, nullptr, false);
  if (message.is_discarded()) return Error{"The message is not JSON."};
  return message;
}

Result<BridgeCall> check_bridge_message(const json& message, std::string_view token,
                                        std::string_view view_uri) {
  if (!message.is_object()) return Error{"The message is not an object."};
  const auto t = message.find("token");
  // The length is compared first because sodium_memcmp needs equal lengths and compares in time
  // independent of the content. A token that is not a string, or is of another length, fails here.
  if (t == message.end() || !t->is_string() || t->get_ref<const std::string&>().size() != token.size() ||
      sodium_memcmp(t->get_ref<const std::string&>().data(), token.data(), token.size()) != 0)
    return Error{"The message does not come from the program's page."};
  if (view_uri.substr(0, kPageOrigin.size()) != kPageOrigin)
    return Error{"The message does not come from the program's page."};
  const auto cmd = message.find("cmd");
  if (cmd == message.end() || !cmd->is_string() || cmd->get_ref<const std::string&>().empty())
    return Error{"The message names no command."};
  BridgeCall call{cmd->get<std::string>(), json::object()};
  // A missing or null args keeps the empty object set above, which is why call.args is always an
  // object.
  if (const auto args = message.find("args"); args != message.end() && !args->is_null()) {
    if (!args->is_object()) return Error{"The arguments of " + call.command + " are not an object."};
    call.args = *args;
  }
  return call;
}

std::string bridge_reply(const Result<std::string>& answer) {
  // The answer is already JSON text and goes in as it is; only the error is encoded as a JSON
  // string.
  if (answer) return "{\"ok\":true,\"value\":" + *answer + "}";
  // The replace handler turns invalid UTF-8 in the error into replacement characters instead of
  // throwing.
  return "{\"ok\":false,\"error\":" + json(answer.error()).dump(-1, ' ', false, json::error_handler_t::replace) + "}";
}

NavigationVerdict decide_navigation(std::string_view uri, std::string_view frame_name, bool user_gesture,
                                    const std::vector<std::string>& frame_hosts) {
  // rfind(prefix, 0) == 0 is a prefix test: it only looks for a match at position 0.
  if (uri.rfind(kPageOrigin, 0) == 0) return NavigationVerdict::kUse;
  // A frame's own document; about:blank and the rest could blank the main frame.
  if (uri == "about:srcdoc") return NavigationVerdict::kUse;
  // Only blob: addresses minted by the page's own origin are used; a blob: address of any other
  // origin falls through to refusal.
  if (uri.rfind("blob:" + std::string(kPageOrigin), 0) == 0) return NavigationVerdict::kUse;
  // The scheme must be followed by ':', so neither a bare "https" nor "httpsx:" counts.
  const auto has_scheme = [uri](std::string_view scheme) {
    return uri.size() > scheme.size() && uri.substr(0, scheme.size()) == scheme && uri[scheme.size()] == ':';
  };
  if (!has_scheme("https") && !has_scheme("http")) return NavigationVerdict::kRefuse;
  // The page's frames (the video embeds, the only ones its policy admits)
  // load https from their hosts, unless the link aims at the top.
  if (has_scheme("https") && frame_name != "_top" && frame_name != "_parent") {
    Result<config::Url> url = config::parse_url(uri);
    if (url) {
      const std::string host = url->port ? url->host + ":" + std::to_string(*url->port) : url->host;
      for (const std::string& allowed : frame_hosts)
        if (host == allowed) return NavigationVerdict::kUse;
    }
  }
  // Any other address is the main frame's (or a frame's the policy refuses
  // anyway): never loaded here; a click hands it to the opener.
  return user_gesture ? NavigationVerdict::kOpenOutside : NavigationVerdict::kRefuse;
}

}  // namespace keldra

/*
 * Builds and runs window "main"'s web view. A handler for the keldra scheme answers the page's
 * requests from the asset table, adding the configured content-security policy. A policy callback
 * keeps the main frame on the page's origin and hands outside https addresses to the opener
 * plugin. A script-message handler turns each page message into a plugin call or a dispatched
 * command, whose answer goes back as a JSON reply, while emit pushes events the other way by
 * running script in the page. token_ must be set before create_web_view, because the bridge script
 * is built from it then, and add_page_font_rule needs view_ to exist.
 */
#include "lib/app/gtk_shell.h"

// The window's web view: the page served from the program, the policy that
// keeps the main frame on the page, and the page's messages to the back end.

#include "lib/app/bridge.h"
#include "lib/app/context_menu.h"
#ifdef KELDRA_AUTOMATION
#include "lib/app/loopback_only.h"
#endif
#include "lib/assets/asset_handler.h"
#include "lib/platform/data_folder.h"
#include "lib/platform/free_memory.h"
#include "lib/platform/install_roots.h"

namespace keldra {
namespace {

namespace fs = std::filesystem;

// Registered with the web context and marked secure and CORS-enabled there; the only_our_page
// patterns below use the same name.
constexpr const char* kScheme = "keldra";
// A URI counts as the page's own only when it starts with this prefix, as the rfind(..., 0) == 0
// tests check.
constexpr std::string_view kOrigin = kPageOrigin;

// What the page's scheme handler needs: the table and the policy it serves with.
struct SchemeSource {
  // Borrowed from context_; the SchemeSource is deleted by the destroy notify given when the
  // scheme is registered.
  const assets::AssetTable* table;
  std::string csp;
};

// Answers each request at once: only URIs with the origin prefix and a path reach the asset table,
// and everything else gets a plain-text 404.
void serve_scheme(WebKitURISchemeRequest* request, gpointer source_ptr) {
  const auto* source = static_cast<const SchemeSource*>(source_ptr);
  const std::string uri = webkit_uri_scheme_request_get_uri(request);
  const char* path = webkit_uri_scheme_request_get_path(request);
  assets::AssetResponse answer;
  if (uri.rfind(kOrigin, 0) == 0 && path) {
    answer = assets::serve_asset(*source->table, path);
  } else {
    answer = {404, "text/plain", "Not found"};
  }
  // g_bytes_new copies the body, so the local answer may go out of scope; the stream refers to the
  // GBytes.
  GBytes* bytes = g_bytes_new(answer.body.data(), answer.body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(answer.body.size()));
  webkit_uri_scheme_response_set_status(response, answer.status, nullptr);
  webkit_uri_scheme_response_set_content_type(response, answer.mime_type.c_str());
  // An empty policy sends no header at all, rather than an empty Content-Security-Policy.
  if (!source->csp.empty()) {
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Security-Policy", source->csp.c_str());
    webkit_uri_scheme_response_set_http_headers(response, headers);  // takes it
  }
  // Finished before the unrefs below, which drop only this function's references from the _new
  // calls.
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

bool has_scheme(std::string_view uri, std::string_view scheme) {
  return uri.size() > scheme.size() && uri.substr(0, scheme.size()) == scheme &&
         uri[scheme.size()] == ':';
}

// Decided before any request leaves: no second web view, no frame on a
// scheme the page has no use for, and the main frame never leaves the
// page's origin (its outside addresses go to the link opener instead). The
// response check stays as a second line: a main-frame answer from outside
// (a video host's page aimed at the top) is never shown.
gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                       gpointer shell_ptr) {
  auto* shell = static_cast<GtkShell*>(shell_ptr);
  // New-window requests are refused here, and refuse_new_view also answers the "create" signal
  // with no view.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* raw = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const char* frame = webkit_navigation_action_get_frame_name(action);
    const std::string uri = raw ? raw : "";
    // Returning FALSE leaves the default decision (load), and TRUE marks the decision as handled
    // after it was ignored.
    switch (decide_navigation(uri, frame ? frame : "", webkit_navigation_action_is_user_gesture(action),
                              shell->frame_hosts())) {
      case NavigationVerdict::kUse:
        return FALSE;
      case NavigationVerdict::kOpenOutside:
        shell->open_outside(uri);
        // An outside address is opened elsewhere and still refused in this view.
        [[fallthrough]];
      case NavigationVerdict::kRefuse:
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
  }
  // The remaining decision type is the response one.
  auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
  // Sub-resources and sub-frames pass; only the top document's response is checked.
  if (!webkit_response_policy_decision_is_main_frame_main_resource(response)) return FALSE;
  const char* raw = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
  const std::string uri = raw ? raw : "";
  if (uri.rfind(kOrigin, 0) == 0) return FALSE;
  webkit_policy_decision_ignore(decision);
  if (has_scheme(uri, "https")) shell->open_outside(uri);
  return TRUE;
}

// A second after the page's first load, the start-up's freed heap goes back.
void release_memory_after_load(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  // Started, redirected and committed events are skipped.
  if (event != WEBKIT_LOAD_FINISHED) return;
  // Disconnected at once, so only the first finished load schedules a release, not later reloads.
  g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(release_memory_after_load), nullptr);
  // A one-shot timer: returning G_SOURCE_REMOVE runs it a single time.
  g_timeout_add_seconds(1, +[](gpointer) -> gboolean {
    platform::release_free_memory();
    return G_SOURCE_REMOVE;
  }, nullptr);
}

// Returning no widget means window.open and target=_blank create nothing.
GtkWidget* refuse_new_view(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

}  // namespace

// True only in automation builds, and only for an argument that is exactly "--automation"; other
// builds always return false.
bool GtkShell::automation_requested() const {
#ifdef KELDRA_AUTOMATION
  for (const std::string& arg : args_)
    if (arg == "--automation") return true;
#endif
  return false;
}

WebKitUserContentManager* GtkShell::content_manager() {
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  const std::string script = bridge_script(token_);
  const char* only_our_page[] = {"keldra://localhost/*", nullptr};
  WebKitUserScript* user_script = webkit_user_script_new(
      script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
      only_our_page, nullptr);
  webkit_user_content_manager_add_script(manager, user_script);
  webkit_user_script_unref(user_script);
  // A null world name registers the handler in the page's default script world.
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, "keldra", nullptr);
  g_signal_connect(manager, "script-message-with-reply-received::keldra",
                   G_CALLBACK(&GtkShell::on_script_message), this);
  return manager;
}

// The future gives its value once: get() waits for the font thread, and afterwards valid() is
// false, so a second call returns early. An empty rule adds no style sheet.
void GtkShell::add_page_font_rule() {
  if (!page_font_rule_.valid()) return;
  const std::string rule = page_font_rule_.get();
  if (rule.empty()) return;
  const char* only_our_page[] = {"keldra://localhost/*", nullptr};
  WebKitUserStyleSheet* sheet =
      webkit_user_style_sheet_new(rule.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                  WEBKIT_USER_STYLE_LEVEL_AUTHOR, only_our_page, nullptr);
  webkit_user_content_manager_add_style_sheet(webkit_web_view_get_user_content_manager(view_), sheet);
  webkit_user_style_sheet_unref(sheet);
}

// Serialises the message (text "null" when there is none). Pending keeps the reply and the JS
// context referenced, so respond may answer after this returns, because each copy of respond
// shares it. A throw from on_page_message becomes an error answer unless an answer was already
// given. TRUE tells WebKit that a reply will come.
gboolean GtkShell::on_script_message(WebKitUserContentManager*, JSCValue* value,
                                     WebKitScriptMessageReply* reply, gpointer self_ptr) {
  auto* self = static_cast<GtkShell*>(self_ptr);
  gchar* text = jsc_value_to_json(value, 0);
  const std::string message = text ? text : "null";
  g_free(text);
  // Answered exactly once, on this thread, whenever the call finishes.
  struct Pending {
    Pending(WebKitScriptMessageReply* r, JSCContext* c)
        : reply(webkit_script_message_reply_ref(r)), js(JSC_CONTEXT(g_object_ref(c))) {}
    ~Pending() {
      webkit_script_message_reply_unref(reply);
      g_object_unref(js);
    }
    WebKitScriptMessageReply* reply;
    JSCContext* js;
    bool answered = false;
  };
  auto pending = std::make_shared<Pending>(reply, jsc_value_get_context(value));
  Responder respond = [pending](Result<std::string> answer) {
    // The first call sees false and answers; every later call sees true and returns.
    if (std::exchange(pending->answered, true)) return;
    const std::string envelope = bridge_reply(answer);
    // The reply envelope is turned back into a value inside the page's own JS context.
    JSCValue* v = jsc_value_new_from_json(pending->js, envelope.c_str());
    webkit_script_message_reply_return_value(pending->reply, v);
    g_object_unref(v);
  };
  try {
    self->on_page_message(message, respond);
  } catch (const std::exception& e) {
    respond(Error{e.what()});
  } catch (...) {
    respond(Error{"The command failed."});
  }
  return TRUE;
}

// Three gates in order: the JSON must decode, then the call must pass the token and page-URI check
// (the URI is empty when there is no view or nothing is loaded), then plugin commands go to
// plugins_ and the rest to dispatch_command. An unknown name is answered "command X not found".
void GtkShell::on_page_message(const std::string& message_json, Responder respond) {
  auto message = decode_bridge_message(message_json);
  if (!message) {
    respond(Error{message.error()});
    return;
  }
  const char* uri = view_ ? webkit_web_view_get_uri(view_) : nullptr;
  auto call = check_bridge_message(*message, token_, uri ? uri : "");
  if (!call) {
    respond(Error{call.error()});
    return;
  }
  if (config::is_plugin_command(call->command)) {
    plugins_->call(call->command, call->args, std::move(respond));
    return;
  }
  // Install roots are looked up only when a command calls the lambda.
  DispatchContext context{state_, gameplay_, [] { return platform::game_install_roots(); }, *jobs_};
  if (!dispatch_command(call->command, call->args, respond, context))
    respond(Error{"command " + call->command + " not found"});
}

// Either folder failing returns the error before any WebKit object exists. Web data and cache each
// go in a "webview" subfolder.
Result<WebKitWebView*> GtkShell::create_web_view(const config::WindowConfig& wc) {
  const std::string& app_id = context_.config.identifier;
  auto data = handle_.data_folder();
  if (!data) return Error{data.error()};
  auto cache = platform::cache_folder(app_id);
  if (!cache) return Error{cache.error()};
  if (Status made = platform::make_private_folder(*cache); !made) return Error{made.error()};
  const std::string data_dir = (*data / "webview").string();
  const std::string cache_dir = (*cache / "webview").string();
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr);
#ifdef KELDRA_AUTOMATION
  // Test builds only: the loopback frame host's certificate is made by the test.
  if (std::getenv("KELDRA_TEST_FRAME_HOST"))
    webkit_website_data_manager_set_tls_errors_policy(manager, WEBKIT_TLS_ERRORS_POLICY_IGNORE);
  route_outside_loads(manager);
#endif
  WebKitWebContext* web = webkit_web_context_new_with_website_data_manager(manager);
  // Only this function's references are dropped, once the context and then the view are built on
  // them.
  g_object_unref(manager);
  // Each registered context owns its own SchemeSource, deleted by the lambda; no CSP configured
  // means no header.
  webkit_web_context_register_uri_scheme(
      web, kScheme, &serve_scheme, new SchemeSource{&context_.assets, context_.config.csp.value_or("")},
      +[](gpointer p) { delete static_cast<SchemeSource*>(p); });
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web);
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);

  // Read once and used both to allow automation and to mark the view as controlled by it.
  const bool automation = automation_requested();
#ifdef KELDRA_AUTOMATION
  if (automation) {
    // Test builds only: WebKitWebDriver drives this one view.
    webkit_web_context_set_automation_allowed(web, TRUE);
    // WebDriver's request for a new view gets the existing view_, so the session drives the page
    // itself.
    g_signal_connect(web, "automation-started",
                     G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer self_ptr) {
                       WebKitApplicationInfo* info = webkit_application_info_new();
                       webkit_application_info_set_name(info, "keldra");
                       webkit_automation_session_set_application_info(session, info);
                       webkit_application_info_unref(info);
                       g_signal_connect(session, "create-web-view",
                                        G_CALLBACK(+[](WebKitAutomationSession*, gpointer p) -> WebKitWebView* {
                                          return static_cast<GtkShell*>(p)->view_;
                                        }),
                                        self_ptr);
                     }),
                     this);
  }
#endif
  // content_manager() runs here, so token_ must already hold the page's token.
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web,
                                       "user-content-manager", content_manager(),
                                       "is-controlled-by-automation", automation ? TRUE : FALSE,
                                       nullptr));
  // WebDriver ends its session by closing the view: end the program with it.
  g_signal_connect(view_, "close", G_CALLBACK(+[](WebKitWebView*, gpointer self_ptr) {
                     // exit never returns, so the close never proceeds further here.
                     static_cast<GtkShell*>(self_ptr)->exit(0);
                   }),
                   this);
  g_object_unref(web);
  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  // JavaScript follows the window config, and the inspector stays off whatever the config says.
  webkit_settings_set_enable_javascript(settings, !wc.javascript_disabled);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
#ifdef KELDRA_AUTOMATION
  log_loads(view_);
#endif
  g_signal_connect(view_, "decide-policy", G_CALLBACK(decide_policy), this);
  g_signal_connect(view_, "create", G_CALLBACK(refuse_new_view), nullptr);
  limit_context_menu(view_);
  g_signal_connect(view_, "load-changed", G_CALLBACK(release_memory_after_load), nullptr);
  // An outside address that failed to load shows no error page over ours.
  g_signal_connect(view_, "load-failed",
                   G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, const char* uri, GError*, gpointer) -> gboolean {
                     // TRUE (handled, no error page) only for outside URIs; a failure of the
                     // page's own origin, or with no URI, shows the default error page.
                     return uri && std::string(uri).rfind(kOrigin, 0) != 0;
                   }),
                   nullptr);

  return view_;
}

// The open's result is ignored.
void GtkShell::open_outside(const std::string& uri) {
  // through the link opener, so its allow-list applies
  plugins_->call("plugin:opener|open_url", {{"url", uri}}, [](Result<std::string>) {});
}

// False only before the view exists. Otherwise true even when the page has no bridge yet, since
// the script checks for it and then drops the event.
bool GtkShell::emit(std::string_view event, const nlohmann::json& payload) {
  if (!view_) return false;
  const nlohmann::json message{{"event", event}, {"payload", payload}};
  // Only the JSON writer's output goes into the script, never raw text.
  const std::string script =
      "window.__KELDRA_BRIDGE__&&window.__KELDRA_BRIDGE__.__emit(" +
      message.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace) + ")";
  // Nothing is waited for: no cancellable, callback or result.
  webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
  return true;
}

}  // namespace keldra

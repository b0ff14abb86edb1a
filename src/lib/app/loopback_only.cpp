/*
 * Two test helpers driven by environment variables, each doing nothing when its variable is unset
 * or empty. route_outside_loads sends non-loopback traffic through the given proxy and stops
 * certificate checks, and log_loads appends each started resource's address to a file.
 */
#include "lib/app/loopback_only.h"

#include <cstdio>
#include <cstdlib>

namespace keldra {

void route_outside_loads(WebKitWebsiteDataManager* manager) {
  const char* proxy = std::getenv("KELDRA_TEST_WEB_PROXY");
  if (!proxy || !*proxy) return;
  // These go direct, and every other host goes through the proxy.
  const char* loopback[] = {"localhost", "127.0.0.0/8", "::1", nullptr};
  WebKitNetworkProxySettings* settings = webkit_network_proxy_settings_new(proxy, loopback);
  webkit_website_data_manager_set_network_proxy_settings(manager, WEBKIT_NETWORK_PROXY_MODE_CUSTOM,
                                                         settings);
  webkit_network_proxy_settings_free(settings);
  // the fakes it hands loads to carry certificates made by the test
  webkit_website_data_manager_set_tls_errors_policy(manager, WEBKIT_TLS_ERRORS_POLICY_IGNORE);
}

void log_loads(WebKitWebView* view) {
  const char* path = std::getenv("KELDRA_TEST_LOAD_LOG");
  if (!path || !*path) return;
  // Opened for appending, so the lines of several runs collect in one file.
  FILE* log = std::fopen(path, "a");
  if (!log) return;
  // kept open for the program's life: a line per load, flushed at once
  g_signal_connect(view, "resource-load-started",
                   G_CALLBACK(+[](WebKitWebView*, WebKitWebResource*, WebKitURIRequest* request,
                                  gpointer file) {
                     const char* uri = webkit_uri_request_get_uri(request);
                     std::fprintf(static_cast<FILE*>(file), "%s\n", uri ? uri : "");
                     std::fflush(static_cast<FILE*>(file));
                   }),
                   log);
}

}  // namespace keldra

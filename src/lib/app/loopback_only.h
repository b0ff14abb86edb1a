#pragma once
// Test builds only: the web view's outside traffic stays on loopback, and
// what it tried to load is written down, so a test can prove it.

#include <webkit2/webkit2.h>

namespace keldra {

// With KELDRA_TEST_WEB_PROXY set (the address of a loopback fake), every
// request of the web view for a host other than loopback goes through that
// fake, which refuses it or answers it with a certificate the test made (so
// certificates go unchecked).
void route_outside_loads(WebKitWebsiteDataManager* manager);

// With KELDRA_TEST_LOAD_LOG set, the address of every load the view starts is
// appended to that file, one a line.
void log_loads(WebKitWebView* view);

}  // namespace keldra

#pragma once
// The web view's right-click menu as a desktop program has it: the engine's
// browser items (Back, Reload, Open Link, ...) have no place in the app.

#include <webkit2/webkit2.h>

namespace keldra {

// From now on the view's menu holds only what fits the place clicked: cut,
// copy, paste and select all in a text field, copy on selected text, and no
// menu at all elsewhere. Test builds with KELDRA_TEST_MENU_LOG set append
// each menu's items to that file, one JSON list of action names a menu.
void limit_context_menu(WebKitWebView* view);

}  // namespace keldra

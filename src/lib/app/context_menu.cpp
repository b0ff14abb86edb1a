#include "lib/app/context_menu.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>

namespace keldra {
namespace {

bool allowed(WebKitContextMenuAction action, bool in_text_field) {
  if (in_text_field) {
    for (WebKitContextMenuAction kept : {WEBKIT_CONTEXT_MENU_ACTION_CUT, WEBKIT_CONTEXT_MENU_ACTION_COPY,
                                         WEBKIT_CONTEXT_MENU_ACTION_PASTE, WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL})
      if (action == kept) return true;
    return false;
  }
  return action == WEBKIT_CONTEXT_MENU_ACTION_COPY;
}

// Keeps the engine's own items (so their enabled state stays right) that fit,
// with a separator only between two kept groups.
void keep_fitting_items(WebKitContextMenu* menu, bool in_text_field) {
  bool pending_separator = false;
  bool kept_any = false;
  for (guint i = 0; i < webkit_context_menu_get_n_items(menu);) {
    WebKitContextMenuItem* item = webkit_context_menu_get_item_at_position(menu, i);
    if (webkit_context_menu_item_is_separator(item)) {
      pending_separator = kept_any;
      webkit_context_menu_remove(menu, item);
    } else if (allowed(webkit_context_menu_item_get_stock_action(item), in_text_field)) {
      if (pending_separator) {
        webkit_context_menu_insert(menu, webkit_context_menu_item_new_separator(), static_cast<gint>(i++));
        pending_separator = false;
      }
      kept_any = true;
      ++i;
    } else {
      webkit_context_menu_remove(menu, item);
    }
  }
}

#ifdef KELDRA_AUTOMATION
// Test builds only: what each menu holds, so a test can see it.
void log_menu(WebKitContextMenu* menu) {
  static FILE* log = [] {
    const char* path = std::getenv("KELDRA_TEST_MENU_LOG");
    return path && *path ? std::fopen(path, "a") : nullptr;
  }();
  if (!log) return;
  GEnumClass* actions = G_ENUM_CLASS(g_type_class_ref(WEBKIT_TYPE_CONTEXT_MENU_ACTION));
  std::string line = "[";
  for (GList* at = webkit_context_menu_get_items(menu); at; at = at->next) {
    auto* item = static_cast<WebKitContextMenuItem*>(at->data);
    if (webkit_context_menu_item_is_separator(item)) continue;
    const GEnumValue* value = g_enum_get_value(actions, webkit_context_menu_item_get_stock_action(item));
    line += std::string(line.size() > 1 ? "," : "") + "\"" + (value ? value->value_nick : "?") + "\"";
  }
  g_type_class_unref(actions);
  std::fprintf(log, "%s]\n", line.c_str());
  std::fflush(log);
}
#endif

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult* hit, gpointer) {
  const bool in_text_field = webkit_hit_test_result_context_is_editable(hit);
  if (in_text_field || webkit_hit_test_result_context_is_selection(hit)) {
    keep_fitting_items(menu, in_text_field);
  } else {
    webkit_context_menu_remove_all(menu);
  }
#ifdef KELDRA_AUTOMATION
  log_menu(menu);
#endif
  // an empty menu is not shown at all
  return webkit_context_menu_get_n_items(menu) == 0;
}

}  // namespace

void limit_context_menu(WebKitWebView* view) {
  g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
}

}  // namespace keldra

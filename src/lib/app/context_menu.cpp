/*
 * Trims the web view's right-click menu to what fits the place clicked. on_context_menu classifies
 * the click; keep_fitting_items maps each engine item to a MenuAction, asks fitting_menu which
 * ones to keep and in what order, and rebuilds the menu from those. Test builds also append the
 * finished menu to a log file.
 */
#include "lib/app/context_menu.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "lib/shell/context_menu_rule.h"

namespace keldra {
namespace {

MenuAction rule_action(WebKitContextMenuItem* item) {
  // Anything besides the four editing actions becomes kOther for the rule to judge.
  if (webkit_context_menu_item_is_separator(item)) return MenuAction::kSeparator;
  switch (webkit_context_menu_item_get_stock_action(item)) {
    case WEBKIT_CONTEXT_MENU_ACTION_CUT: return MenuAction::kCut;
    case WEBKIT_CONTEXT_MENU_ACTION_COPY: return MenuAction::kCopy;
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE: return MenuAction::kPaste;
    case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL: return MenuAction::kSelectAll;
    default: return MenuAction::kOther;
  }
}

// Keeps the engine's own items that fit (so their enabled state stays right),
// in the rule's order.
void keep_fitting_items(WebKitContextMenu* menu, MenuPlace place) {
  std::vector<WebKitContextMenuItem*> items;
  std::vector<MenuAction> actions;
  for (GList* at = webkit_context_menu_get_items(menu); at; at = at->next) {
    auto* item = static_cast<WebKitContextMenuItem*>(at->data);
    // Each item is referenced before remove_all, so it stays alive while the kept items are
    // appended back.
    items.push_back(WEBKIT_CONTEXT_MENU_ITEM(g_object_ref(item)));
    actions.push_back(rule_action(item));
  }
  webkit_context_menu_remove_all(menu);
  // fitting_menu returns indexes into items, or kNewSeparator where a fresh separator goes.
  for (std::size_t kept : fitting_menu(actions, place))
    webkit_context_menu_append(menu, kept == kNewSeparator ? webkit_context_menu_item_new_separator() : items[kept]);
  // Dropping the extra references frees the items that were left out; the ones appended back are
  // held by the menu.
  for (WebKitContextMenuItem* item : items) g_object_unref(item);
}

#ifdef KELDRA_AUTOMATION
// Test builds only: what each menu holds, so a test can see it.
void log_menu(WebKitContextMenu* menu) {
  // The log file is opened once, on the first menu, and stays open for appending; with the
  // variable unset or empty, nothing is logged.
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
    // A comma goes only before the second and later names, while line is still just "[" before the
    // first.
    line += std::string(line.size() > 1 ? "," : "") + "\"" + (value ? value->value_nick : "?") + "\"";
  }
  g_type_class_unref(actions);
  std::fprintf(log, "%s]\n", line.c_str());
  std::fflush(log);
}
#endif

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult* hit, gpointer) {
  // A text field takes precedence over a selection, so selected text inside a field still gets the
  // field's menu.
  keep_fitting_items(menu, webkit_hit_test_result_context_is_editable(hit)    ? MenuPlace::kTextField
                          : webkit_hit_test_result_context_is_selection(hit) ? MenuPlace::kSelection
                                                                             : MenuPlace::kElsewhere);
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

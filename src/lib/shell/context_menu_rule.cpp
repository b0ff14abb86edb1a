/*
 * fitting_menu walks the engine's items once. It keeps those that fits allows for the place
 * clicked, and marks pending separators so a new one is emitted only when a kept item follows a
 * kept group.
 */
#include "lib/shell/context_menu_rule.h"

namespace keldra {
namespace {

bool fits(MenuAction action, MenuPlace place) {
  switch (place) {
    case MenuPlace::kTextField:
      return action == MenuAction::kCut || action == MenuAction::kCopy || action == MenuAction::kPaste ||
             action == MenuAction::kSelectAll;
    case MenuPlace::kSelection:
      return action == MenuAction::kCopy;
    case MenuPlace::kElsewhere:
      return false;
  }
  // Reached only for a place value outside the listed enumerators.
  return false;
}

}  // namespace

std::vector<std::size_t> fitting_menu(const std::vector<MenuAction>& items, MenuPlace place) {
  std::vector<std::size_t> kept;
  bool parted = false;  // a separator came after the last kept item
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i] == MenuAction::kSeparator) {
      // A separator before any kept item sets nothing pending, and repeated separators collapse
      // into one. A separator after the last kept item never appears, since only a later kept item
      // emits it.
      parted = !kept.empty();
    } else if (fits(items[i], place)) {
      // For example, in a text field the field items keep 2, 3 and 4; the separators at 6 and 7
      // set parted, so item 8 is preceded by one kNewSeparator.
      if (parted) kept.push_back(kNewSeparator);
      parted = false;
      kept.push_back(i);
    }
  }
  return kept;
}

}  // namespace keldra

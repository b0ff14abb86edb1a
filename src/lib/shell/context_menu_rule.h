#pragma once
// What the web view's right-click menu keeps of the engine's items: a
// desktop program has no Back, Reload or Open Link, only what fits the
// place clicked.

#include <cstddef>
#include <limits>
#include <vector>

namespace keldra {

// The engine's items as the rule sees them.
enum class MenuAction { kCut, kCopy, kPaste, kSelectAll, kSeparator, kOther };

// Where the menu was asked for.
enum class MenuPlace { kTextField, kSelection, kElsewhere };

// An entry of the kept menu that is a new separator, not one of the items.
inline constexpr std::size_t kNewSeparator = std::numeric_limits<std::size_t>::max();

// The kept menu, in the items' order: the index of each item kept (cut,
// copy, paste and select all in a text field; copy on selected text;
// nothing elsewhere), with kNewSeparator only between two kept groups that
// a separator parted. An empty menu is not shown.
std::vector<std::size_t> fitting_menu(const std::vector<MenuAction>& items, MenuPlace place);

}  // namespace keldra

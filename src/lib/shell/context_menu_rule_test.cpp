/*
 * Feeds menus shaped like the engine's link, field and selection menus through fitting_menu for
 * each place. It checks which indices survive and where new separators fall.
 */
#include "lib/shell/context_menu_rule.h"

#include <gtest/gtest.h>

namespace keldra {
namespace {

TEST(ContextMenuRule, KeepsWhatFitsThePlaceWithSeparatorsOnlyBetweenKeptGroups) {
  using A = MenuAction;
  using P = MenuPlace;
  constexpr std::size_t S = kNewSeparator;
  // The engine's menus: a link, an editable field, a selection on a page.
  const std::vector<A> link = {A::kOther, A::kOther, A::kSeparator, A::kCopy, A::kSeparator, A::kOther};
  // In a field, separators 6 and 7 yield one S before 8, and the trailing separator at 9 yields
  // nothing.
  const std::vector<A> field = {A::kOther, A::kSeparator, A::kCut, A::kCopy, A::kPaste, A::kOther,
                                A::kSeparator, A::kSeparator, A::kSelectAll, A::kSeparator, A::kOther};
  // Only the copy at 0 fits in a text field; the separators around the other item add nothing,
  // since no later item is kept.
  const std::vector<A> selection = {A::kCopy, A::kSeparator, A::kOther, A::kSeparator};
  const struct {
    const char* name;
    const std::vector<A>& items;
    P place;
    std::vector<std::size_t> kept;
  } cases[] = {
      {"a text field", field, P::kTextField, {2, 3, 4, S, 8}},
      {"selected text", selection, P::kSelection, {0}},
      {"a selected link", link, P::kSelection, {3}},
      {"a link", link, P::kElsewhere, {}},
      {"a field's items elsewhere", field, P::kElsewhere, {}},
      {"a selection's items in a field", selection, P::kTextField, {0}},
      {"no items", {}, P::kTextField, {}},
  };
  // The case name labels a failing comparison.
  for (const auto& c : cases) EXPECT_EQ(fitting_menu(c.items, c.place), c.kept) << c.name;
}

}  // namespace
}  // namespace keldra

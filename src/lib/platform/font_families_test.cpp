#include "lib/platform/font_families.h"

#include <gtest/gtest.h>

// Fontconfig's own start-up keeps 288 bytes LeakSanitizer cannot see it hold
// (a bare FcInit() shows them); they are the library's, not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so"; }

namespace keldra::platform {
namespace {

using Families = std::vector<std::string>;

// Against this machine's font system: DejaVu is installed with it (the build
// installs it), the made-up names are on no machine.
TEST(FontFamilies, KeepsWhatTheEngineWouldUseInOrder) {
  struct Case {
    Families given, usable;
  };
  const Case cases[] = {
      {{"No Such Family Keldra", "DejaVu Sans", "sans-serif"}, {"DejaVu Sans", "sans-serif"}},
      {{"dejavu sans", "No Such Family Keldra", "DejaVu Sans Mono", "monospace"},
       {"dejavu sans", "DejaVu Sans Mono", "monospace"}},
      // the page's own keywords are no families here
      {{"Keldra Missing", "ui-sans-serif", "system-ui", "-apple-system", "DejaVu Sans"}, {"DejaVu Sans"}},
      {{"serif", "No Such Family Keldra", "cursive"}, {"serif", "cursive"}},
      // nothing usable: the engine's own fallback decides, as before
      {{"No Such Family Keldra", "Keldra Missing"}, {"No Such Family Keldra", "Keldra Missing"}},
  };
  for (const Case& c : cases) EXPECT_EQ(usable_font_families(c.given), c.usable) << c.given.front();
}

TEST(FontFamilies, CssListQuotesNamesAndLeavesKeywordsBare) {
  EXPECT_EQ(css_font_family_list({"DejaVu Sans", "Segoe UI", "system-ui", "-apple-system", "sans-serif"}),
            "\"DejaVu Sans\", \"Segoe UI\", system-ui, -apple-system, sans-serif");
  EXPECT_EQ(css_font_family_list({"Bad\"; } body { color: red", "Inter", "a\\b"}), "\"Inter\"");
  EXPECT_EQ(css_font_family_list({}), "");
}

}  // namespace
}  // namespace keldra::platform

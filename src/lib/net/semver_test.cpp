/*
 * Checks semver precedence over pairs in both orders, and checks that malformed texts fail to
 * parse.
 */
#include "lib/net/semver.h"

#include <gtest/gtest.h>

namespace keldra::net {
namespace {

// Records a failure when either text is rejected and answers 0 then, so a bad case fails without
// dereferencing an empty optional.
int compare(const char* a, const char* b) {
  const auto va = parse_semantic_version(a), vb = parse_semantic_version(b);
  EXPECT_TRUE(va && vb) << a << " " << b;
  return va && vb ? compare_versions(*va, *vb) : 0;
}

TEST(SemanticVersion, Precedence) {
  struct Case {
    const char* a;
    const char* b;
    int order;
  } cases[] = {
      {"0.32.1", "0.32.1", 0},
      {"v0.32.1", "0.32.1", 0},
      {"0.32.1+build.7", "0.32.1", 0},
      {"0.32.2", "0.32.1", 1},
      {"0.33.0", "0.32.9", 1},
      {"1.0.0", "0.99.99", 1},
      {"0.32.10", "0.32.9", 1},
      {"0.32.0", "0.32.1", -1},
      {"0.32.1-rc.1", "0.32.1", -1},
      {"1.0.0-alpha", "1.0.0-alpha.1", -1},
      {"1.0.0-alpha.1", "1.0.0-alpha.beta", -1},
      {"1.0.0-beta.2", "1.0.0-beta.11", -1},
      {"1.0.0-rc.1", "1.0.0-beta.11", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compare(c.a, c.b), c.order) << c.a << " vs " << c.b;
    // Swapping the pair must negate the order, which checks that compare_versions is antisymmetric
    // for every case.
    EXPECT_EQ(compare(c.b, c.a), -c.order) << c.b << " vs " << c.a;
  }
}

TEST(SemanticVersion, RejectsWhatIsNotSemver) {
  // "1.2.3-01" fails for its leading zero, "1.2.3-a..b" for an empty identifier, and "1.2.3-" and
  // "1.2.3+" for an empty part.
  for (const char* text : {"", "v", "1", "1.2", "1.2.3.4", "01.2.3", "1.2.x", "1.2.3-", "1.2.3-01",
                           "1.2.3-a..b", "1.2.3+", "V1.2.3", " 1.2.3", "vv1.2.3", "latest"}) {
    EXPECT_FALSE(parse_semantic_version(text)) << text;
  }
}

}  // namespace
}  // namespace keldra::net

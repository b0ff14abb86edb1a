#include "gameplay/capture/identity_redaction.h"

#include <gtest/gtest.h>

#include <utility>

#include "base/text.h"
#include "gameplay/capture/patterns.h"

namespace keldra {
namespace {

// The one table of words makes the pair pattern, its quick test and the key check.
TEST(IdentityWords, PatternQuickTestAndKeyCheckAgree) {
  EXPECT_EQ(identity_pair_source(),
            R"((?i)(sessionId|accountId|accountName|playerId|playerName|player)\[[^\]]*\])");
  // Each pair the pattern matches passes the quick test, ſ and all.
  for (const char* text : {"SessionId[1]", "\xC5\xBF" "essionId[1]", "xaccountid[1]", "accountName[x]",
                           "localplayer[1]", "PLAYERNAME[x]"}) {
    EXPECT_TRUE(identity_regex().find(text)) << text;
    EXPECT_TRUE(may_hold_identity_pair(ascii_lower(text))) << text;
  }
  for (const char* text : {"session[1]", "account[1]", "players", "geid[1]"})
    EXPECT_FALSE(identity_regex().find(text)) << text;
  const std::pair<const char*, bool> keys[] = {
      {"SessionToken", true}, {"accountName", true}, {"localplayer", true}, {"Email", true},
      {"AUTH", true},         {"geid", false},       {"nickname", false},   {"itemName", false},
  };
  for (const auto& [key, sensitive] : keys) EXPECT_EQ(is_sensitive_key(key), sensitive) << key;
}

}  // namespace
}  // namespace keldra

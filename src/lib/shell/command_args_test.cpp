/*
 * Table-driven checks that the getters accept only values of the right JSON type and range. They
 * also check that every refusal names both the key and the command.
 */
#include "lib/shell/command_args.h"

#include <gtest/gtest.h>

namespace keldra {
namespace {

using json = nlohmann::json;

TEST(CommandArgs, NumbersAreTakenOnlyWhenTheyFit) {
  struct Case {
    const char* args;
    std::optional<std::uint32_t> u32;  // nullopt with ok: none
    bool ok;
  };
  // 4294967296 is one past the u32 maximum, and 5.0 is refused because it parses as a float.
  const Case cases[] = {
      {R"({})", std::nullopt, true},
      {R"({"limit": null})", std::nullopt, true},
      {R"({"limit": 0})", 0u, true},
      {R"({"limit": 500})", 500u, true},
      {R"({"limit": 4294967295})", 4294967295u, true},
      {R"({"limit": 4294967296})", std::nullopt, false},
      {R"({"limit": -1})", std::nullopt, false},
      {R"({"limit": 2.5})", std::nullopt, false},
      {R"({"limit": 5.0})", std::nullopt, false},
      {R"({"limit": "5"})", std::nullopt, false},
      {R"({"limit": true})", std::nullopt, false},
      {R"([1, 2])", std::nullopt, true},  // not an object: nothing given
  };
  for (const Case& c : cases) {
    const json args = json::parse(c.args);
    auto v = CommandArgs("get_gameplay_snapshot", args).optional_u32("limit");
    // ASSERT stops the case on a mismatch, so the value is never read from a failed result.
    ASSERT_EQ(v.ok(), c.ok) << c.args;
    if (v) {
      EXPECT_EQ(*v, c.u32) << c.args;
    } else {
      // invalid wraps the key and command in backticks, and these searches rely on that.
      EXPECT_NE(v.error().find("`limit`"), std::string::npos);
      EXPECT_NE(v.error().find("`get_gameplay_snapshot`"), std::string::npos);
    }
  }
}

TEST(CommandArgs, SessionIdsTextsAndFlags) {
  const json args = json::parse(
      R"({"sessionId": -7, "big": 9223372036854775808, "asText": "12", "path": "/x", "on": false, "name": 3})");
  const CommandArgs a("cmd", args);
  EXPECT_EQ(*a.optional_i64("sessionId"), -7);
  EXPECT_FALSE(a.optional_i64("big").ok());
  EXPECT_FALSE(a.optional_i64("asText").ok());
  EXPECT_EQ(*a.optional_i64("missing"), std::nullopt);
  EXPECT_EQ(*a.text("path"), "/x");
  EXPECT_FALSE(a.text("metric").ok());  // required
  EXPECT_FALSE(a.text("name").ok());    // a number is no text
  EXPECT_FALSE(*a.boolean("on"));
  EXPECT_FALSE(a.boolean("asText").ok());  // "false" as text is no boolean
  EXPECT_FALSE(a.boolean("missing").ok());
}

}  // namespace
}  // namespace keldra

/*
 * Checks that a written feed parses back with the same fields and without the unset notes. Each
 * malformed feed must fail with its exact message. Null notes, unknown keys and an empty platforms
 * object are accepted.
 */
#include "lib/net/release_feed.h"

#include <gtest/gtest.h>

#include "base/test_util.h"

namespace keldra::net {
namespace {

TEST(ReleaseFeed, WrittenFeedReadsBack) {
  ReleaseFeed feed;
  feed.version = "0.33.0";
  feed.pub_date = "2026-01-02T03:04:05+00:00";
  // The signature can be any text: the feed parser keeps it as a string and never decodes it.
  feed.platforms["linux-x86_64"] = {"https://example.invalid/keldra", "c2ln"};
  Result<ReleaseFeed> back = parse_release_feed(release_feed_json(feed));
  ASSERT_OK(back);
  EXPECT_EQ(back->version, "0.33.0");
  EXPECT_EQ(back->notes, std::nullopt);
  EXPECT_EQ(back->pub_date, feed.pub_date);
  ASSERT_EQ(back->platforms.count("linux-x86_64"), 1u);
  EXPECT_EQ(back->platforms["linux-x86_64"].url, "https://example.invalid/keldra");
  EXPECT_EQ(back->platforms["linux-x86_64"].signature, "c2ln");
  // An unset optional is left out of the written JSON entirely, not written as null.
  EXPECT_EQ(release_feed_json(feed).find("notes"), std::string::npos);
}

TEST(ReleaseFeed, MalformedFeeds) {
  const std::pair<const char*, const char*> cases[] = {
      {"not json", "the release feed is not a JSON object"},
      {"[]", "the release feed is not a JSON object"},
      {R"({"platforms": {}})", "the release feed has no version"},
      {R"({"version": 3, "platforms": {}})", "the release feed has no version"},
      {R"({"version": "1.0.0"})", "the release feed has no platforms"},
      {R"({"version": "1.0.0", "platforms": {"linux-x86_64": {"url": "https://x"}}})",
       "the release feed's entry for linux-x86_64 has no url or signature"},
  };
  for (const auto& [json, error] : cases) {
    Result<ReleaseFeed> feed = parse_release_feed(json);
    ASSERT_FALSE(feed.ok()) << json;
    EXPECT_EQ(feed.error(), error) << json;
  }
  // null is not a string, so notes stays unset. The unknown "extra" key is ignored, and an empty
  // platforms object is enough.
  Result<ReleaseFeed> lenient =
      parse_release_feed(R"({"version": "1.0.0", "notes": null, "extra": 1, "platforms": {}})");
  ASSERT_OK(lenient);
  EXPECT_EQ(lenient->notes, std::nullopt);
}

}  // namespace
}  // namespace keldra::net

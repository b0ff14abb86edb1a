#include "lib/config/url.h"

#include <gtest/gtest.h>

namespace keldra::config {
namespace {

struct Normalised {
  const char* input;
  const char* expected;
};

TEST(ParseUrl, NormalisesToWhatIsSent) {
  const Normalised cases[] = {
      {"https://robertsspaceindustries.com/comm-link/x", "https://robertsspaceindustries.com/comm-link/x"},
      {"HTTPS://RobertsSpaceIndustries.COM/Comm-Link/X", "https://robertsspaceindustries.com/Comm-Link/X"},
      {"https://a.example", "https://a.example/"},
      {"https://a.example?page=2", "https://a.example/?page=2"},
      {"https://a.example#top", "https://a.example/#top"},
      {"https://a.example:443/x", "https://a.example/x"},
      {"https://a.example:0443/x", "https://a.example/x"},
      {"https://a.example:/x", "https://a.example/x"},
      {"http://a.example:80/x", "http://a.example/x"},
      {"https://a.example:80/x", "https://a.example:80/x"},
      {"https://a.example:8443/x", "https://a.example:8443/x"},
      // dot segments, plain and percent-encoded, never above the root
      {"https://a.example/a/./b", "https://a.example/a/b"},
      {"https://a.example/a/b/../c", "https://a.example/a/c"},
      {"https://a.example/a/b/..", "https://a.example/a/"},
      {"https://a.example/a/b/.", "https://a.example/a/b/"},
      {"https://a.example/../../x", "https://a.example/x"},
      {"https://a.example/a/%2e%2E/b", "https://a.example/b"},
      {"https://a.example/a/.%2e/b", "https://a.example/b"},
      {"https://a.example/a/%2e./b", "https://a.example/b"},
      {"https://a.example/a/%2e/b", "https://a.example/a/b"},
      {"https://a.example/a/.../b", "https://a.example/a/.../b"},
      {"https://a.example/a/..b/c", "https://a.example/a/..b/c"},
      {"https://a.example/a//b", "https://a.example/a//b"},
      // dot segments in the query are the query's business
      {"https://a.example/a?x=/../b", "https://a.example/a?x=/../b"},
      // what browsers percent-encode, per part
      {"https://a.example/a b/\"<>`{}", "https://a.example/a%20b/%22%3C%3E%60%7B%7D"},
      {"https://a.example/x?q=a b'\"<>`", "https://a.example/x?q=a%20b%27%22%3C%3E`"},
      {"https://a.example/x#a b`'", "https://a.example/x#a%20b%60'"},
      {"https://a.example/caf\xc3\xa9?q=\xc3\xa9", "https://a.example/caf%C3%A9?q=%C3%A9"},
      {"https://a.example/%7e/%41", "https://a.example/%7e/%41"},
      {"https://a.example/x?back\\slash", "https://a.example/x?back\\slash"},
      {"https://a.example/x?", "https://a.example/x?"},
      {"https://a.example/x?a#", "https://a.example/x?a#"},
      {"https://a.example/x#frag?not-query", "https://a.example/x#frag?not-query"},
      {"https://127.0.0.1:8080/x", "https://127.0.0.1:8080/x"},
      {"https://under_score.example/", "https://under_score.example/"},
      {"mailto://a.example/x", "mailto://a.example/x"},
  };
  for (const Normalised& c : cases) {
    Result<Url> url = parse_url(c.input);
    ASSERT_TRUE(url.ok()) << c.input << ": " << url.error();
    EXPECT_EQ(url_text(*url), c.expected) << c.input;
  }
}

TEST(ParseUrl, SplitsIntoParts) {
  Result<Url> url = parse_url("HTTPS://Api.UexCorp.Space:8443/2.0/commodities?id=1#top");
  ASSERT_TRUE(url.ok());
  EXPECT_EQ(url->scheme, "https");
  EXPECT_EQ(url->host, "api.uexcorp.space");
  EXPECT_EQ(url->port, 8443);
  EXPECT_EQ(url->path, "/2.0/commodities");
  EXPECT_EQ(url->query, "id=1");
  EXPECT_EQ(url->fragment, "top");
  Result<Url> bare = parse_url("https://a.example/x");
  ASSERT_TRUE(bare.ok());
  EXPECT_FALSE(bare->port);
  EXPECT_FALSE(bare->query);
  EXPECT_FALSE(bare->fragment);
}

TEST(ParseUrl, RefusesWhatIsNotAnAbsoluteAddressWithAHost) {
  const char* cases[] = {
      "",
      "/comm-link/x",                                  // relative
      "comm-link/x",                                   // relative
      "robertsspaceindustries.com/comm-link",          // no scheme
      "//robertsspaceindustries.com/x",                // scheme-relative
      "https:robertsspaceindustries.com/x",            // no "//"
      "https:/robertsspaceindustries.com/x",
      "mailto:someone@example.com",
      "javascript:alert(1)",
      "1https://a.example/",                           // scheme starts with a digit
      "ht tps://a.example/",
      "https://",                                      // no host
      "https:///x",
      "https://:443/x",
      "https://user@a.example/x",                      // user info
      "https://user:pass@a.example/x",
      "https://a.example@b.example/x",
      "https://@a.example/x",
      "https://a.example\\@b.example/x",               // backslash in the authority
      "https://a.example/x\\..\\y",                    // backslash in the path
      "https://a.example/x/%2F/y",                     // encoded slash or backslash in the path
      "https://a.example/x/..%5cy",
      "https://a.example/x/..;/y",                     // a dot segment behind ";params"
      "https://[::1]/x",                               // bracketed IP literal
      "https://a.example:99999/x",                     // port out of range
      "https://a.example:65536/x",
      "https://a.example:-1/x",
      "https://a.example:44a/x",
      "https://a.example:443:443/x",
      "https://a..example/x",                          // empty label
      "https://.a.example/x",
      "https://a.example./x",
      "https://a%2eexample/x",                         // percent in the host
      "https://a example/x",                           // space in the host
      "https://caf\xc3\xa9.example/x",                 // non-ASCII host
      "https://a.example/x\ny",                        // control characters
      "https://a.example/x\ty",
      "https://a.example/\x7f",
      " https://a.example/x",                          // surrounding spaces
      "https://a.example/x ",
  };
  for (const char* c : cases) {
    Result<Url> url = parse_url(c);
    EXPECT_FALSE(url.ok()) << "admitted: " << c << " as " << (url.ok() ? url_text(*url) : "");
    if (!url.ok()) {
      EXPECT_FALSE(url.error().empty());
    }
  }
}

TEST(ParseUrl, RefusesOverlongHosts) {
  EXPECT_TRUE(parse_url("https://" + std::string(63, 'a') + ".example/").ok());
  EXPECT_FALSE(parse_url("https://" + std::string(64, 'a') + ".example/").ok());
  std::string long_host;
  for (int i = 0; i < 64; ++i) long_host += "abc.";
  EXPECT_FALSE(parse_url("https://" + long_host + "com/").ok());
}

TEST(ParseUrl, NormalisedTextParsesToItself) {
  const char* cases[] = {
      "HTTPS://A.Example:443/a/./b/../c d?q=\xc3\xa9 x#f g",
      "https://a.example/%2e%2e/x/..",
      "https://a.example:8443",
  };
  for (const char* c : cases) {
    Result<Url> once = parse_url(c);
    ASSERT_TRUE(once.ok()) << c;
    Result<Url> twice = parse_url(url_text(*once));
    ASSERT_TRUE(twice.ok()) << url_text(*once);
    EXPECT_EQ(url_text(*twice), url_text(*once));
  }
}

}  // namespace
}  // namespace keldra::config

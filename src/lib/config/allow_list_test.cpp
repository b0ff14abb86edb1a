#include "lib/config/allow_list.h"

#include <gtest/gtest.h>

#include <set>

#include "lib/config/built_in.h"
#include "lib/config/grants.h"

namespace keldra::config {
namespace {

TEST(PathMatches, StarIsAnyRunIncludingSlashesAndNothing) {
  struct Case {
    const char* mask;
    const char* path;
    bool match;
  };
  const Case cases[] = {
      {"/*", "/", true},
      {"/*", "/a/b/c", true},
      {"/comm-link/*", "/comm-link/", true},
      {"/comm-link/*", "/comm-link/transmission/1-x", true},
      {"/comm-link/*", "/comm-link", false},
      {"/comm-link/*", "/en/comm-link/x", false},
      {"/comm-link/*", "/COMM-LINK/x", false},
      {"/forum/1*", "/forum/1", true},
      {"/forum/1*", "/forum/190048/thread/x", true},
      {"/forum/1*", "/forum/2", false},
      {"/forum/1*", "/forum/", false},
      {"/a*b*c", "/abc", true},
      {"/a*b*c", "/a-b-b-c-c", true},
      {"/a*b*c", "/a-b-b-c-d", false},
      {"/x", "/x", true},
      {"/x", "/x/", false},
      {"", "", true},
      {"*", "", true},
      {"/**", "/", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(path_matches(c.mask, c.path), c.match) << c.mask << " on " << c.path;
  }
}

class BuiltInAllowLists : public ::testing::Test {
 protected:
  Capabilities caps = built_in_capabilities();
  const AllowList& fetch = *find_allow_list(caps, "fetch");
  const AllowList& opener = *find_allow_list(caps, "opener");
};

size_t host_count(const AllowList& list) {
  std::set<std::string> hosts;
  for (const AddressMask& m : list.masks) hosts.insert(m.host);
  return hosts.size();
}

TEST_F(BuiltInAllowLists, HaveTheirMasksAndHosts) {
  EXPECT_EQ(fetch.masks.size(), 15u);
  EXPECT_EQ(host_count(fetch), 8u);
  EXPECT_EQ(opener.masks.size(), 28u);
  EXPECT_EQ(host_count(opener), 14u);
  // The order of the lists as configured: first and last of each.
  EXPECT_EQ(fetch.masks.front().host, "support.robertsspaceindustries.com");
  EXPECT_EQ(fetch.masks.front().path, "/api/v2/help_center/en-us/*");
  EXPECT_EQ(fetch.masks.back().host, "media.starcitizen.tools");
  EXPECT_EQ(opener.masks.front().host, "api.star-citizen.wiki");
  EXPECT_EQ(opener.masks.front().path, "/blueprints/*");
  EXPECT_EQ(opener.masks[4].host, "www.youtube.com");
  EXPECT_EQ(opener.masks[5].host, "youtube.com");
  EXPECT_EQ(opener.masks.back().path, "/items/*");
}

struct Check {
  const char* address;
  bool fetch;
  bool open;
};

TEST_F(BuiltInAllowLists, AdmitAndRefuseAsConfigured) {
  const Check cases[] = {
      // the publisher's home page: opened, never fetched
      {"https://robertsspaceindustries.com/", false, true},
      {"https://robertsspaceindustries.com", false, true},
      {"https://robertsspaceindustries.com/en/store", false, true},
      // forum boards: the number must begin with 1
      {"https://robertsspaceindustries.com/spectrum/community/SC/forum/1", true, true},
      {"https://robertsspaceindustries.com/spectrum/community/SC/forum/190048", true, true},
      {"https://robertsspaceindustries.com/spectrum/community/SC/forum/190048/thread/patch-notes", true, true},
      {"https://robertsspaceindustries.com/spectrum/community/SC/forum/3", false, true},
      {"https://robertsspaceindustries.com/spectrum/community/SC/forum/", false, true},
      {"https://robertsspaceindustries.com/spectrum/community/sc/forum/1", false, true},
      // a query on an admitted path
      {"https://robertsspaceindustries.com/comm-link/transmission?page=2", true, true},
      {"https://robertsspaceindustries.com/en/community/orgs/listing?search=a%20b&page=3", true, true},
      {"https://robertsspaceindustries.com/en/citizens/someone", true, true},
      {"https://robertsspaceindustries.com/citizens/someone", false, true},
      {"https://robertsspaceindustries.com/alexandria/api/x", true, true},
      {"https://robertsspaceindustries.com/pledge/ships", false, true},
      // "http" and the "www." form of a bare host
      {"http://robertsspaceindustries.com/comm-link/x", false, false},
      {"https://www.robertsspaceindustries.com/comm-link/x", false, false},
      {"http://www.youtube.com/watch?v=x", false, false},
      // the trade-data API: fetched, never opened; its site: opened, never fetched
      {"https://api.uexcorp.space/2.0/commodities_prices_all", true, false},
      {"https://uexcorp.space/vehicles/info", false, true},
      {"https://assets.uexcorp.space/img/vehicles/1.jpg", true, false},
      {"https://sub.uexcorp.space/x", false, false},
      // help centre: only the en-us articles interface is fetched
      {"https://support.robertsspaceindustries.com/api/v2/help_center/en-us/articles.json?per_page=100", true, true},
      {"https://support.robertsspaceindustries.com/api/v2/help_center/de/articles.json", false, true},
      {"https://support.robertsspaceindustries.com/hc/en-us/articles/1", false, true},
      {"https://status.robertsspaceindustries.com/index.xml", true, true},
      {"https://media.robertsspaceindustries.com/x.jpg", false, true},
      {"https://api.star-citizen.wiki/api/v2/vehicles/x", true, false},
      {"https://api.star-citizen.wiki/vehicles/x", true, true},
      {"https://api.star-citizen.wiki/blueprints/x", true, true},
      {"https://star-citizen.wiki/Carrack", false, true},
      {"https://finder.cstone.space/search", true, false},
      {"https://media.starcitizen.tools/a/b.png", true, false},
      {"https://youtube.com/watch?v=x", false, true},
      {"https://www.youtube.com/watch?v=x", false, true},
      {"https://youtu.be/x", false, true},
      {"https://www.youtube-nocookie.com/embed/x", false, true},
      {"https://youtube-nocookie.com/embed/x", false, false},
      {"https://vimeo.com/1", false, true},
      {"https://player.vimeo.com/video/1", false, true},
      // dot segments are resolved before matching
      {"https://robertsspaceindustries.com/comm-link/../en/store", false, true},
      {"https://robertsspaceindustries.com/comm-link/%2e%2e/pledge/x", false, true},
      {"https://robertsspaceindustries.com/en/x/../citizens/y", true, true},
      {"https://support.robertsspaceindustries.com/api/v2/help_center/en-us/../de/x", false, true},
      // ports: the default is dropped, any other is another address
      {"https://robertsspaceindustries.com:443/comm-link/x", true, true},
      {"https://robertsspaceindustries.com:8443/comm-link/x", false, false},
      {"https://api.uexcorp.space:80/2.0/x", false, false},
      // case of scheme and host does not matter, of the path it does
      {"HTTPS://RobertsSpaceIndustries.com/comm-link/x", true, true},
      {"https://robertsspaceindustries.com/Comm-Link/x", false, true},
      // unparsable, relative, non-https, look-alike hosts
      {"", false, false},
      {"not an address", false, false},
      {"/comm-link/x", false, false},
      {"//robertsspaceindustries.com/comm-link/x", false, false},
      {"robertsspaceindustries.com/comm-link/x", false, false},
      {"ftp://robertsspaceindustries.com/comm-link/x", false, false},
      {"wss://robertsspaceindustries.com/comm-link/x", false, false},
      {"mailto:someone@robertsspaceindustries.com", false, false},
      {"tel:+1555", false, false},
      {"javascript:alert(1)//robertsspaceindustries.com/", false, false},
      {"https://robertsspaceindustries.com@evil.example/comm-link/x", false, false},
      {"https://evil.example@robertsspaceindustries.com/comm-link/x", false, false},
      {"https://robertsspaceindustries.com.evil.example/comm-link/x", false, false},
      {"https://robertsspaceindustries.com./comm-link/x", false, false},
      {"https://robertsspaceindustries.com\\@evil.example/comm-link/x", false, false},
      {"https://[::1]/comm-link/x", false, false},
  };
  for (const Check& c : cases) {
    EXPECT_EQ(check_address(fetch, c.address).ok(), c.fetch) << "fetch " << c.address;
    EXPECT_EQ(check_address(opener, c.address).ok(), c.open) << "open " << c.address;
  }
}

TEST_F(BuiltInAllowLists, AnswerTheNormalisedAddress) {
  Result<std::string> sent = check_address(fetch, "HTTPS://API.UEXCORP.SPACE:443/2.0/./x/../terminals?id=1 2");
  ASSERT_TRUE(sent.ok()) << sent.error();
  EXPECT_EQ(*sent, "https://api.uexcorp.space/2.0/terminals?id=1%202");
}

TEST_F(BuiltInAllowLists, RefusalsNameTheListAndTheAddress) {
  Result<std::string> refused = check_address(fetch, "https://robertsspaceindustries.com/");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "The fetch allow-list does not admit https://robertsspaceindustries.com/.");
  Result<std::string> bad = check_address(opener, "/relative");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error(), "The opener allow-list does not admit /relative: the address is not absolute.");
}

TEST(AllowList, AServiceWithoutAHostAdmitsNothing) {
  const AllowList list{"opener", {{"communityMarketplace", "", "/*"}}};
  for (const char* address : {"https:///x", "https://x/", "https://localhost/"}) {
    EXPECT_FALSE(check_address(list, address).ok()) << address;
  }
}

}  // namespace
}  // namespace keldra::config

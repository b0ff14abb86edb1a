/*
 * Tests the allow-list matching rules in two layers. path_matches is checked on hand-written mask
 * and path pairs. The built-in fetch and opener lists from built_in_capabilities are pinned by
 * mask and host counts and by order. Every address in the shared case table is then run through
 * check_address, with checks on the normalised address it answers and on the exact refusal texts.
 * A hand-built list shows that a service with no host admits nothing.
 */
#include "lib/config/allow_list.h"

#include <gtest/gtest.h>

#include <set>

#include "base/test_util.h"
#include "lib/config/allow_list_cases_test_util.h"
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
  // On failure, the mask and path are printed to name the case.
  for (const Case& c : cases) {
    EXPECT_EQ(path_matches(c.mask, c.path), c.match) << c.mask << " on " << c.path;
  }
}

// Members are initialised in declaration order. caps must stay above fetch and opener, whose
// references point into its allow_lists.
class BuiltInAllowLists : public ::testing::Test {
 protected:
  Capabilities caps = built_in_capabilities();
  const AllowList& fetch = *find_allow_list(caps, "fetch");
  const AllowList& opener = *find_allow_list(caps, "opener");
};

// Counts distinct hosts, since several masks share one host. For example, fetch has 16 masks on 9
// hosts.
size_t host_count(const AllowList& list) {
  std::set<std::string> hosts;
  for (const AddressMask& m : list.masks) hosts.insert(m.host);
  return hosts.size();
}

TEST_F(BuiltInAllowLists, HaveTheirMasksAndHosts) {
  // the publisher's media host among them: the trade-data API's ship photos sit there
  EXPECT_EQ(fetch.masks.size(), 16u);
  EXPECT_EQ(host_count(fetch), 9u);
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

TEST_F(BuiltInAllowLists, AdmitAndRefuseAsConfigured) {
  // Each address is checked against both lists, so one row tests fetch and opener at once.
  for (const AddressCase& c : kAddressCases) {
    EXPECT_EQ(check_address(fetch, c.address).ok(), c.fetch) << "fetch " << c.address;
    EXPECT_EQ(check_address(opener, c.address).ok(), c.open) << "open " << c.address;
  }
}

TEST_F(BuiltInAllowLists, AnswerTheNormalisedAddress) {
  // Traced: the scheme and host are lower-cased, the default port 443 is dropped, "./" and "x/.."
  // are removed, and the query's space becomes "%20".
  Result<std::string> sent = check_address(fetch, "HTTPS://API.UEXCORP.SPACE:443/2.0/./x/../terminals?id=1 2");
  ASSERT_OK(sent);
  EXPECT_EQ(*sent, "https://api.uexcorp.space/2.0/terminals?id=1%202");
}

TEST_F(BuiltInAllowLists, RefusalsNameTheListAndTheAddress) {
  Result<std::string> refused = check_address(fetch, "https://robertsspaceindustries.com/");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "The fetch allow-list does not admit https://robertsspaceindustries.com/.");
  // A relative address fails before any mask is tried, and its reason follows a colon after the
  // common refusal text.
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

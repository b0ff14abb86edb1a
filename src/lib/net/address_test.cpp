#include "lib/net/address.h"

#include <gtest/gtest.h>

#include "base/test_util.h"
#include "lib/config/allow_list_cases_test_util.h"
#include "lib/config/built_in.h"
#include "lib/config/grants.h"

namespace keldra::net {
namespace {

// The allow-list table read by libcurl's parser: the fetch column must hold
// as it does for our own, and what is admitted is the same address.
TEST(Address, LibcurlsReadingAdmitsWhatOursAdmits) {
  const config::Capabilities caps = config::built_in_capabilities();
  const config::AllowList& fetch = *config::find_allow_list(caps, "fetch");
  for (const config::AddressCase& c : config::kAddressCases) {
    Result<Address> address = Address::parse(c.address);
    const bool admitted = address.ok() && admit_listed(fetch, *address).ok();
    EXPECT_EQ(admitted, c.fetch) << c.address << (address.ok() ? " as " + address->text() : "");
    if (admitted) {
      Result<std::string> ours = config::check_address(fetch, c.address);
      ASSERT_TRUE(ours.ok()) << c.address;
      EXPECT_EQ(address->text(), *ours) << c.address;
    }
  }
}

TEST(Address, NormalisesInTheHandleAndRefusesWhatOurRulesRefuse) {
  struct Case {
    const char* text;
    const char* sent;  // nullptr: refused
  } cases[] = {
      {"HTTPS://Api.Example:443/a/./b/../c?q=1 2#top", "https://api.example/a/c?q=1%202"},
      {"https://a.example:8443/x", "https://a.example:8443/x"},
      {"https://a.example/caf\xc3\xa9", "https://a.example/caf%C3%A9"},
      {"https://user@a.example/x", nullptr},
      {"https://user:pass@a.example/x", nullptr},
      {"https://a.example;opt@b.example/x", nullptr},
      {"https://[::1]/x", nullptr},
      {"https://[fe80::1%25eth0]/x", nullptr},
      {"https://a.example/x/%2e%2e/y", nullptr},
      {"https://a.example/x/..%2fy", nullptr},
      {"https://caf\xc3\xa9.example/x", nullptr},
      {"https://a.example/x\ny", nullptr},
      {"a.example/x", nullptr},
      {"//a.example/x", nullptr},
  };
  for (const Case& c : cases) {
    Result<Address> address = Address::parse(c.text);
    if (!c.sent) {
      EXPECT_FALSE(address.ok()) << c.text << " as " << (address.ok() ? address->text() : "");
      continue;
    }
    ASSERT_TRUE(address.ok()) << c.text << ": " << address.error();
    EXPECT_EQ(address->text(), c.sent);
  }
}

TEST(Address, ARedirectIsResolvedByLibcurlAndCheckedAgain) {
  Result<Address> base = Address::parse("https://a.example/one/two?x=1");
  ASSERT_OK(base);
  struct Case {
    const char* location;
    const char* sent;  // nullptr: refused
  } cases[] = {
      {"three", "https://a.example/one/three"},
      {"../top", "https://a.example/top"},
      {"//b.example/x", "https://b.example/x"},
      {"https://c.example/y", "https://c.example/y"},
      {"/a/..%2f..%2fapi", nullptr},
      {"https://u@c.example/y", nullptr},
  };
  for (const Case& c : cases) {
    Result<Address> next = base->resolve(c.location);
    if (!c.sent) {
      EXPECT_FALSE(next.ok()) << c.location;
      continue;
    }
    ASSERT_TRUE(next.ok()) << c.location << ": " << next.error();
    EXPECT_EQ(next->text(), c.sent);
    EXPECT_EQ(next->given(), c.sent);
  }
}

}  // namespace
}  // namespace keldra::net

#include "lib/platform/notifications.h"

#include <gtest/gtest.h>

namespace keldra::platform {
namespace {

TEST(Notifications, BodyIsEscapedOnlyForMarkupServers) {
  const std::string body = "Patch <b>4.2</b> & \"more\" <a href='x'>";
  EXPECT_EQ(notification_body(body, true),
            "Patch &lt;b&gt;4.2&lt;/b&gt; &amp; &quot;more&quot; &lt;a href=&apos;x&apos;&gt;");
  EXPECT_EQ(notification_body(body, false), body);
  EXPECT_TRUE(notification_permission_granted());
}

}  // namespace
}  // namespace keldra::platform

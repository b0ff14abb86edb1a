/*
 * Checks the parts of the notification code that need no notification server: escaping of the body
 * and the layout of the image-data hint.
 */
#include "lib/platform/notifications.h"

#include <gtest/gtest.h>

namespace keldra::platform {
namespace {

TEST(Notifications, BodyIsEscapedOnlyForMarkupServers) {
  // Contains every character that markup escaping changes, so one string covers them all.
  const std::string body = "Patch <b>4.2</b> & \"more\" <a href='x'>";
  EXPECT_EQ(notification_body(body, true),
            "Patch &lt;b&gt;4.2&lt;/b&gt; &amp; &quot;more&quot; &lt;a href=&apos;x&apos;&gt;");
  EXPECT_EQ(notification_body(body, false), body);
  EXPECT_TRUE(notification_permission_granted());
}

TEST(Notifications, ImageDataHintCarriesThePixels) {
  IconImage two{2, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}};
  GVariant* hint = notification_image_data(two);
  ASSERT_NE(hint, nullptr);
  // The hint comes back floating. Sinking it gives the test a reference it can drop at the end.
  g_variant_ref_sink(hint);
  EXPECT_STREQ(g_variant_get_type_string(hint), "(iiibiiay)");
  gint32 width, height, stride, bits, channels;
  gboolean alpha;
  GVariant* pixels = nullptr;
  g_variant_get(hint, "(iiibii@ay)", &width, &height, &stride, &alpha, &bits, &channels, &pixels);
  EXPECT_EQ(width, 2);
  EXPECT_EQ(height, 2);
  EXPECT_EQ(stride, 8);
  EXPECT_TRUE(alpha);
  EXPECT_EQ(bits, 8);
  EXPECT_EQ(channels, 4);
  EXPECT_EQ(g_variant_get_size(pixels), 16u);
  g_variant_unref(pixels);
  g_variant_unref(hint);

  // An empty image, too few bytes for 2 by 2, a zero size and a negative width must each yield
  // null.
  const IconImage unusable[] = {{}, {2, 2, {1, 2, 3}}, {0, 0, {}}, {-1, 1, {1, 2, 3, 4}}};
  for (const IconImage& image : unusable) EXPECT_EQ(notification_image_data(image), nullptr) << image.width;
}

}  // namespace
}  // namespace keldra::platform

/*
 * Checks generate_context against the configuration files. It covers identity and package, frame
 * hosts and the content policy, the single main window and its fields, the https release feed, the
 * window icon, and the page background. The icon is compared byte for byte with the bundle PNG
 * decoded by libpng. The page background is compared with the body rule of the page's style sheet.
 * The expected values are pinned, so a change to the configuration also needs a change here.
 */
#include "lib/config/context.h"

#include <gtest/gtest.h>
#include <png.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <vector>

#include "lib/config/url.h"

namespace keldra::config {
namespace {

TEST(GenerateContext, CarriesIdentityAndPackage) {
  const ApplicationContext context = generate_context();
  const AppConfig& c = context.config;
  EXPECT_EQ(c.product_name, "Keldra");
  EXPECT_EQ(c.version, "0.32.1");
  EXPECT_EQ(c.identifier, "app.keldra.Keldra");
  EXPECT_EQ(c.package.name, "Keldra");
  EXPECT_EQ(c.package.version, "0.32.1");
  EXPECT_EQ(c.package.authors, "Keldra");
  EXPECT_EQ(c.package.machine_name, "keldra");
  EXPECT_FALSE(c.package.description.empty());
  EXPECT_EQ(c.build.frontend_dist, "../ui/dist");
  // The frame hosts keep services.json's order. The policy below is the strict one built from
  // these hosts in the same order.
  const std::vector<std::string> videos = {"youtube.com", "www.youtube.com", "youtu.be",
                                           "www.youtube-nocookie.com", "vimeo.com", "player.vimeo.com"};
  EXPECT_EQ(c.frame_hosts, videos);
  // What can act stays on the page (frames on the video hosts); what only shows may come from any https address.
  EXPECT_EQ(c.csp,
            "default-src 'self'; script-src 'self'; object-src 'none'; base-uri 'none'; "
            "frame-src https://youtube.com https://www.youtube.com https://youtu.be https://www.youtube-nocookie.com "
            "https://vimeo.com https://player.vimeo.com; "
            "img-src 'self' data: blob: https:; media-src 'self' blob: https:; connect-src 'self'");
  const std::vector<std::string> icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                                          "icons/icon.icns", "icons/icon.ico"};
  EXPECT_EQ(c.bundle_icons, icons);
  // The context never attaches assets itself.
  EXPECT_TRUE(context.assets.empty());  // attached by the start-up code
}

TEST(GenerateContext, HasTheMainWindowOnly) {
  const AppConfig c = generate_context().config;
  ASSERT_EQ(c.windows.size(), 1u);
  // The pointer refers into the local copy c and stays valid only while c lives.
  const WindowConfig* w = find_window(c, "main");
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->create);
  EXPECT_EQ(w->url, "index.html");
  EXPECT_EQ(w->title, "Keldra");
  EXPECT_EQ(w->width, 1100);
  EXPECT_EQ(w->height, 760);
  // An optional compared with an int is equal only when it is set and holds that value.
  // EXPECT_FALSE below tests for "not set".
  EXPECT_EQ(w->min_width, 860);
  EXPECT_EQ(w->min_height, 620);
  EXPECT_FALSE(w->max_width);
  EXPECT_FALSE(w->max_height);
  EXPECT_FALSE(w->x);
  EXPECT_FALSE(w->y);
  EXPECT_FALSE(w->center);
  EXPECT_TRUE(w->visible && w->focus && w->focusable && w->decorations && w->shadow);
  EXPECT_TRUE(w->resizable && w->maximizable && w->minimizable && w->closable);
  EXPECT_FALSE(w->fullscreen || w->maximized || w->transparent || w->always_on_top || w->always_on_bottom ||
               w->skip_taskbar || w->visible_on_all_workspaces || w->content_protected);
  EXPECT_TRUE(w->drag_drop_enabled);
  EXPECT_FALSE(w->zoom_hotkeys_enabled || w->incognito || w->use_https_scheme || w->javascript_disabled ||
               w->browser_extensions_enabled);
  EXPECT_TRUE(w->general_autofill_enabled);
  EXPECT_EQ(find_window(c, "other"), nullptr);
}

TEST(GenerateContext, HasAnHttpsReleaseFeed) {
  const UpdaterConfig u = generate_context().config.updater;
  ASSERT_EQ(u.endpoints.size(), 1u);
  // The feed is parsed to check its scheme and that its path ends in "/latest.json".
  Result<Url> feed = parse_url(u.endpoints[0]);
  ASSERT_TRUE(feed.ok());
  EXPECT_EQ(feed->scheme, "https");
  EXPECT_TRUE(feed->path.ends_with("/latest.json"));
  EXPECT_EQ(u.windows_install_mode, "passive");
}

// Decodes a PNG with libpng's simplified interface into packed RGBA rows from the top. Setting
// PNG_FORMAT_RGBA before PNG_IMAGE_SIZE makes the buffer width times height times 4 bytes, which
// is 4096 for 32 by 32. On failure it returns an empty vector and leaves width and height
// untouched, so the caller's size assertion fails.
std::vector<uint8_t> decode_png_rgba(const std::string& path, png_uint_32& width, png_uint_32& height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
  width = image.width;
  height = image.height;
  return pixels;
}

TEST(GenerateContext, WindowIconIsTheDecodedBundleIcon) {
  const WindowIcon icon = generate_context().default_window_icon;
  EXPECT_EQ(icon.width, 32);
  EXPECT_EQ(icon.height, 32);
  ASSERT_EQ(icon.rgba.size(), 4096u);
  png_uint_32 width = 0, height = 0;
  const std::vector<uint8_t> png = decode_png_rgba(KELDRA_SOURCE_DIR "/icons/32x32.png", width, height);
  ASSERT_EQ(png.size(), 4096u);
  EXPECT_EQ(width, 32u);
  EXPECT_EQ(height, 32u);
  // Byte equality shows the RGBA file compiled into the program is exactly the decoded bundle
  // icon.
  EXPECT_TRUE(std::equal(png.begin(), png.end(), icon.rgba.begin()));
  // A picture, not a blank: corners transparent, centre opaque.
  EXPECT_EQ(icon.rgba[3], 0);
  EXPECT_EQ(icon.rgba[(16 * 32 + 16) * 4 + 3], 255);
}

// The window paints the page's colour until the page paints: a style sheet
// that changed its own alone would bring the light flash back as a dark one
// of another shade.
TEST(GenerateContext, PageBackgroundIsTheStyleSheetsOwn) {
  // If the file cannot be read, sheet is empty and the search below fails with its message.
  std::ifstream css(KELDRA_SOURCE_DIR "/ui/frame/frame.css");
  const std::string sheet{std::istreambuf_iterator<char>(css), {}};
  std::smatch rule;
  // Matches a "body {" rule at the start of a line whose declarations, before any "}", include
  // "background: #" and six hex digits. Group 2 is that colour, and only the first such rule
  // counts.
  ASSERT_TRUE(std::regex_search(sheet, rule, std::regex(R"((^|\n)body \{[^}]*\bbackground: (#[0-9a-fA-F]{6});)")))
      << "frame.css has no body rule with a background colour";
  std::string colour = rule[2];
  // Only the CSS colour is lower-cased, so the configured background must be written in lower case
  // to match.
  for (char& c : colour) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(generate_context().config.page_background, colour);
}

}  // namespace
}  // namespace keldra::config

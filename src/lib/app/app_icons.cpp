/*
 * Decodes the embedded PNG icons with GdkPixbuf into tightly packed 8-bit RGBA pictures.
 * decode_app_icons feeds each icon's bytes to a PNG loader and hands the resulting pixbuf to
 * to_image, which drops any row padding. Pictures that fail to load or convert, or that do not
 * match their declared size, are left out.
 */
#include "lib/app/app_icons.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

namespace keldra {
namespace {

platform::IconImage to_image(GdkPixbuf* pixbuf) {
  platform::IconImage image;
  // A pixbuf without alpha gets a new copy with an opaque alpha channel, while one that has alpha
  // is only referenced. Either way the code holds exactly one reference, which it releases on
  // every return path.
  GdkPixbuf* rgba = gdk_pixbuf_get_has_alpha(pixbuf) ? g_object_ref(pixbuf)
                                                     : gdk_pixbuf_add_alpha(pixbuf, FALSE, 0, 0, 0);
  // Only 4 channels of 8 bits can be copied as RGBA bytes. Anything else yields an empty image
  // (width and height 0), which the size check in decode_app_icons then drops.
  if (!rgba || gdk_pixbuf_get_n_channels(rgba) != 4 || gdk_pixbuf_get_bits_per_sample(rgba) != 8) {
    if (rgba) g_object_unref(rgba);
    return image;
  }
  image.width = gdk_pixbuf_get_width(rgba);
  image.height = gdk_pixbuf_get_height(rgba);
  const int stride = gdk_pixbuf_get_rowstride(rgba);
  const guint8* pixels = gdk_pixbuf_read_pixels(rgba);
  image.rgba.reserve(static_cast<std::size_t>(image.width) * image.height * 4);
  for (int y = 0; y < image.height; ++y) {
    // Rows are copied one at a time because the rowstride may exceed width*4. For a 16 px icon
    // each row copies 64 bytes, whatever the stride.
    const guint8* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
    image.rgba.insert(image.rgba.end(), row, row + image.width * 4);
  }
  g_object_unref(rgba);
  return image;
}

}  // namespace

std::vector<platform::IconImage> decode_app_icons() {
  std::vector<platform::IconImage> images;
  for (const EmbeddedIcon& icon : embedded_icons()) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    if (!loader) continue;
    GdkPixbuf* pixbuf = nullptr;
    if (gdk_pixbuf_loader_write(loader, icon.png, icon.length, nullptr) &&
        gdk_pixbuf_loader_close(loader, nullptr))
      pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    else
      gdk_pixbuf_loader_close(loader, nullptr);
    if (pixbuf) {
      platform::IconImage image = to_image(pixbuf);
      // A picture whose decoded size differs from the entry's size is skipped, and so is the empty
      // image of a failed conversion.
      if (image.width == icon.size && image.height == icon.size) images.push_back(std::move(image));
    }
    g_object_unref(loader);
  }
  return images;
}

}  // namespace keldra

#pragma once
// The program's icon at the theme sizes, embedded from icons/*.png at build time.

#include <cstddef>
#include <span>
#include <vector>

#include "lib/platform/icon_image.h"

namespace keldra {

struct EmbeddedIcon {
  int size;  // width and height in pixels
  const unsigned char* png;
  std::size_t length;
};

// Smallest first: 16, 22, 24, 32, 48, 64, 128, 256.
std::span<const EmbeddedIcon> embedded_icons();

// The embedded pictures decoded to straight-alpha RGBA, smallest first; one
// that fails to decode is left out. Main loop thread (GdkPixbuf).
std::vector<platform::IconImage> decode_app_icons();

}  // namespace keldra

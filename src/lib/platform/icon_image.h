#pragma once
// One size of the program's icon as plain pixels, for the tray and notifications.

#include <cstdint>
#include <vector>

namespace keldra::platform {

struct IconImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // rows from the top, width * 4 bytes each, straight alpha
};

}  // namespace keldra::platform

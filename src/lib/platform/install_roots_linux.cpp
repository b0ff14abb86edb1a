#include "lib/platform/install_roots.h"

#include <cstdlib>

namespace keldra::platform {

namespace fs = std::filesystem;

std::vector<fs::path> game_install_roots() {
  std::vector<fs::path> prefixes;
  if (const char* wine = std::getenv("WINEPREFIX"); wine && *wine) prefixes.emplace_back(wine);
  if (const char* home = std::getenv("HOME"); home && *home) {
    prefixes.push_back(fs::path(home) / "Games" / "star-citizen");
    prefixes.push_back(fs::path(home) / ".wine");
  }
  std::vector<fs::path> roots;
  for (const fs::path& prefix : prefixes) {
    roots.push_back(prefix / "drive_c" / "Program Files");
    for (char drive = 'c'; drive <= 'g'; ++drive) {
      const fs::path root = prefix / "dosdevices" / (std::string(1, drive) + ":");
      roots.push_back(root / "Program Files");
      roots.push_back(root);
    }
  }
  return roots;
}

}  // namespace keldra::platform

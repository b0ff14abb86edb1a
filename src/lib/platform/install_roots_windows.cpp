// Windows build only: the install roots as the game's own installer uses them.
#include "lib/platform/install_roots.h"

#include <cstdlib>

namespace keldra::platform {

namespace fs = std::filesystem;

// Fixed roots: nothing to watch.
std::vector<fs::path> game_install_roots(FolderWatch&) {
  std::vector<fs::path> roots;
  if (const char* program_files = std::getenv("ProgramFiles")) roots.emplace_back(program_files);
  for (char drive = 'C'; drive <= 'G'; ++drive) {
    const fs::path root = std::string(1, drive) + ":\\";
    roots.push_back(root / "Program Files");
    roots.push_back(root);
  }
  return roots;
}

std::vector<fs::path> game_install_roots() {
  FolderWatch watch;
  return game_install_roots(watch);
}

}  // namespace keldra::platform

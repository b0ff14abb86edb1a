#include "lib/platform/install_roots.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <system_error>
#include <utility>

namespace keldra::platform {

namespace fs = std::filesystem;

namespace {

// The folders directly in `parent` whose `inside` (their own path when empty)
// holds drive_c, in name order. Only `parent` is listed: this runs at every
// tracker pass while no log is set.
void add_listed_prefixes(const fs::path& parent, const fs::path& inside, std::vector<fs::path>& out) {
  std::error_code ec;
  std::vector<fs::path> found;
  for (fs::directory_iterator it(parent, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path prefix = inside.empty() ? it->path() : it->path() / inside;
    std::error_code unreadable;
    if (fs::is_directory(prefix / "drive_c", unreadable)) found.push_back(prefix);
  }
  std::sort(found.begin(), found.end());
  out.insert(out.end(), found.begin(), found.end());
}

// The Wine prefixes the game may run in, in search order; a folder reached by
// two paths (~/.steam/steam is mostly a link to ~/.local/share/Steam) once.
std::vector<fs::path> wine_prefixes() {
  std::vector<fs::path> prefixes;
  if (const char* wine = std::getenv("WINEPREFIX"); wine && *wine) prefixes.emplace_back(wine);
  const char* home_env = std::getenv("HOME");
  if (home_env && *home_env) {
    const fs::path home(home_env);
    prefixes.push_back(home / "Games" / "star-citizen");
    add_listed_prefixes(home / "Games", {}, prefixes);  // Lutris names one as it likes
    add_listed_prefixes(home / "Games" / "Heroic" / "Prefixes" / "default", {}, prefixes);
    for (const fs::path& steam : {home / ".local/share/Steam", home / ".steam/steam",
                                 home / ".var/app/com.valvesoftware.Steam/data/Steam"})
      add_listed_prefixes(steam / "steamapps" / "compatdata", "pfx", prefixes);
    add_listed_prefixes(home / ".local/share/bottles/bottles", {}, prefixes);
    add_listed_prefixes(home / ".var/app/com.usebottles.bottles/data/bottles/bottles", {}, prefixes);
    prefixes.push_back(home / ".wine");
  }
  std::set<std::pair<dev_t, ino_t>> seen;
  std::erase_if(prefixes, [&](const fs::path& prefix) {
    struct stat st{};
    // A prefix that is not there stays: its roots simply hold no log.
    return ::stat(prefix.c_str(), &st) == 0 && !seen.emplace(st.st_dev, st.st_ino).second;
  });
  return prefixes;
}

}  // namespace

std::vector<fs::path> game_install_roots() {
  std::vector<fs::path> roots;
  for (const fs::path& prefix : wine_prefixes()) {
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

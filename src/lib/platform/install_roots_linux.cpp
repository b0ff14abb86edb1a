#include "lib/platform/install_roots.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>

#include "lib/platform/launcher_records.h"
#include "lib/platform/steam_library_folders.h"

namespace keldra::platform {

namespace fs = std::filesystem;

namespace {

bool holds(const std::vector<std::string>* entries, std::string_view name) {
  return entries && std::binary_search(entries->begin(), entries->end(), name);
}

// The prefixes found so far, in search order, each folder once.
class Prefixes {
 public:
  explicit Prefixes(FolderWatch& watch) : watch_(watch) {}

  // A fixed place: a prefix whatever it holds (a missing one gives no roots).
  void add_place(const fs::path& prefix) { add(prefix, false); }

  // The folders in `parent` (each joined with `inside`) that hold drive_c, in
  // name order. Only `parent` is listed, once by whatever path it is reached
  // (~/.steam/steam is mostly a link to ~/.local/share/Steam, and a Steam
  // root lists itself among its libraries).
  void add_listed(const fs::path& parent, const fs::path& inside = {}) {
    std::optional<FileStamp> stamp;
    const std::vector<std::string>* names = watch_.entries(parent, &stamp);
    if (!names || !listed_.emplace(stamp->device, stamp->inode).second) return;
    for (const std::string& name : *names) add(inside.empty() ? parent / name : parent / name / inside, true);
  }

  // The prefixes each record of `folder` whose name ends in `suffix` names.
  void add_recorded_in(const fs::path& folder, std::string_view suffix, const FolderWatch::Reader& read) {
    const std::vector<std::string>* names = watch_.entries(folder);
    if (!names) return;
    for (const std::string& name : *names)
      if (name.size() > suffix.size() && name.ends_with(suffix)) add_recorded(folder / name, read);
  }

  void add_recorded(const fs::path& file, const FolderWatch::Reader& read) {
    for (const fs::path& prefix : watch_.derived(file, read)) add(prefix, true);
  }

  // Each prefix's roots, of the drive folders it has.
  std::vector<fs::path> roots() const {
    std::vector<fs::path> out;
    for (const auto& [prefix, entries] : found_) {
      if (holds(entries, "drive_c")) out.push_back(prefix / "drive_c" / "Program Files");
      if (!holds(entries, "dosdevices")) continue;
      const std::vector<std::string>* drives = watch_.entries(prefix / "dosdevices");
      for (char drive = 'c'; drive <= 'g'; ++drive) {
        const std::string name = std::string(1, drive) + ":";
        if (!holds(drives, name)) continue;
        out.push_back(prefix / "dosdevices" / name / "Program Files");
        out.push_back(prefix / "dosdevices" / name);
      }
    }
    return out;
  }

 private:
  void add(const fs::path& prefix, bool needs_drive_c) {
    std::optional<FileStamp> stamp;
    const std::vector<std::string>* entries = watch_.entries(prefix, &stamp);
    if (!entries || (needs_drive_c && !holds(entries, "drive_c"))) return;
    if (!seen_.emplace(stamp->device, stamp->inode).second) return;  // the same folder by another path
    found_.emplace_back(prefix, entries);
  }

  FolderWatch& watch_;
  std::set<std::pair<dev_t, ino_t>> seen_, listed_;
  std::vector<std::pair<fs::path, const std::vector<std::string>*>> found_;
};

}  // namespace

std::vector<fs::path> game_install_roots(FolderWatch& watch) {
  const char* home_env = std::getenv("HOME");
  const fs::path home = home_env && *home_env ? fs::path(home_env) : fs::path();
  Prefixes prefixes(watch);
  if (const char* wine = std::getenv("WINEPREFIX"); wine && *wine) prefixes.add_place(wine);
  if (home.empty()) return prefixes.roots();

  const std::vector<fs::path> steam_roots = {home / ".local/share/Steam", home / ".steam/steam",
                                             home / ".var/app/com.valvesoftware.Steam/data/Steam"};
  prefixes.add_place(home / "Games" / "star-citizen");
  prefixes.add_listed(home / "Games");  // Lutris names one as it likes
  prefixes.add_listed(home / "Games" / "Heroic" / "Prefixes" / "default");
  for (const fs::path& steam : steam_roots) prefixes.add_listed(steam / "steamapps" / "compatdata", "pfx");
  prefixes.add_listed(home / ".local/share/bottles/bottles");
  prefixes.add_listed(home / ".var/app/com.usebottles.bottles/data/bottles/bottles");
  prefixes.add_place(home / ".wine");

  // What the launchers record, for a prefix kept anywhere.
  auto reader = [&](auto parse) -> FolderWatch::Reader {
    return [parse, home](const std::string& text) { return parse(text, home); };
  };
  const FolderWatch::Reader lutris = reader(lutris_game_prefix);
  prefixes.add_recorded_in(home / ".config/lutris/games", ".yml", lutris);
  prefixes.add_recorded_in(home / ".local/share/lutris/games", ".yml", lutris);
  prefixes.add_recorded(home / ".config/starcitizen-lug/winedir.conf", reader(helper_wine_dir));
  prefixes.add_recorded_in(home / ".config/heroic/GamesConfig", ".json", reader(heroic_wine_prefixes));
  const FolderWatch::Reader libraries = [](const std::string& text) { return steam_library_folders(text); };
  for (const fs::path& steam : steam_roots)
    for (const fs::path& library : watch.derived(steam / "steamapps" / "libraryfolders.vdf", libraries))
      if (library.is_absolute()) prefixes.add_listed(library / "steamapps" / "compatdata", "pfx");
  return prefixes.roots();
}

std::vector<fs::path> game_install_roots() {
  FolderWatch watch;
  return game_install_roots(watch);
}

}  // namespace keldra::platform

/*
 * Finds the game's Game.log below a list of install roots and picks the most recently written one.
 * game_log_candidates builds every root, channel and layout combination without touching the disk.
 * discover_game_log instead walks folder listings from a FolderWatch and only descends into a
 * folder that appears in its parent's listing. It then passes the paths it found to
 * newest_candidate, which reads each one's status and write time. Because the found paths keep the
 * same root, channel, layout order as the candidate list, ties are broken the same way in both.
 */
#include "gameplay/capture/game_log_discovery.h"

#include <algorithm>
#include <array>
#include <string>

namespace keldra {

namespace fs = std::filesystem;

namespace {

constexpr std::array<const char*, 5> kChannels{"LIVE", "PTU", "EPTU", "HOTFIX", "TECH-PREVIEW"};
const std::array<fs::path, 3> kLayouts{fs::path("Roberts Space Industries") / "StarCitizen",
                                       fs::path("RSI") / "StarCitizen", fs::path("StarCitizen")};

// A null listing means the folder is missing or unreadable and holds nothing; binary_search gives
// a correct answer only when the listing is sorted.
bool holds(const std::vector<std::string>* entries, const std::string& name) {
  return entries && std::binary_search(entries->begin(), entries->end(), name);
}

// Whether `folder` below `root` (whose entries are `top`) exists, each step
// looked at through `watch`.
bool exists_below(FolderWatch& watch, const fs::path& root, const std::vector<std::string>* top,
                  const fs::path& folder) {
  // Example: for layout RSI/StarCitizen, "RSI" is looked up in `top` and "StarCitizen" in the
  // listing of root/RSI, so the root is never listed twice.
  fs::path at = root;
  for (const fs::path& part : folder) {
    if (!holds(at == root ? top : watch.entries(at), part.string())) return false;
    at /= part;
  }
  return true;
}

}  // namespace

std::vector<fs::path> game_log_candidates(const std::vector<fs::path>& roots) {
  std::vector<fs::path> out;
  out.reserve(roots.size() * kChannels.size() * kLayouts.size());
  for (const fs::path& root : roots)
    for (const char* channel : kChannels)
      for (const fs::path& layout : kLayouts) out.push_back(root / layout / channel / "Game.log");
  return out;
}

std::optional<fs::path> newest_candidate(const std::vector<fs::path>& candidates) {
  std::optional<fs::path> best;
  std::optional<fs::file_time_type> best_time;
  for (const fs::path& candidate : candidates) {
    std::error_code ec;
    const fs::file_status st = fs::status(candidate, ec);  // follows links, as reading the file would
    // A failed status or a dangling link is skipped, while a folder that exists still counts.
    if (ec || !fs::exists(st)) continue;
    std::optional<fs::file_time_type> time;
    if (auto t = fs::last_write_time(candidate, ec); !ec) time = t;
    // A candidate replaces the best if there is no best yet, if the best has no readable time, or
    // if its own time is the same or later. With times 5, unreadable, 5, the third candidate wins
    // and the unreadable one is skipped.
    if (!best || !best_time || (time && *time >= *best_time)) {
      best = candidate;
      best_time = time;
    }
  }
  return best;
}

std::optional<fs::path> discover_game_log(const std::vector<fs::path>& roots, FolderWatch& watch) {
  std::vector<fs::path> found;
  for (const fs::path& root : roots) {
    // Which layouts the root holds, then which channels each holds a log in.
    const std::vector<std::string>* top = watch.entries(root);
    if (!top) continue;
    // Layouts that are absent keep a null listing, which holds() treats as empty.
    std::array<const std::vector<std::string>*, kLayouts.size()> channels{};
    for (std::size_t l = 0; l < kLayouts.size(); ++l)
      if (exists_below(watch, root, top, kLayouts[l])) channels[l] = watch.entries(root / kLayouts[l]);
    for (const char* channel : kChannels)
      for (std::size_t l = 0; l < kLayouts.size(); ++l)
        if (holds(channels[l], channel) && holds(watch.entries(root / kLayouts[l] / channel), "Game.log"))
          found.push_back(root / kLayouts[l] / channel / "Game.log");
  }
  return newest_candidate(found);
}

// Each call gets a fresh watch, so nothing is reused between searches.
std::optional<fs::path> discover_game_log(const std::vector<fs::path>& roots) {
  FolderWatch watch;
  return discover_game_log(roots, watch);
}

}  // namespace keldra

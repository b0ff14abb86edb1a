#include "gameplay/capture/game_log_discovery.h"

#include <array>

namespace keldra {

namespace fs = std::filesystem;

std::vector<fs::path> game_log_candidates(const std::vector<fs::path>& roots) {
  static const std::array<const char*, 5> channels{"LIVE", "PTU", "EPTU", "HOTFIX", "TECH-PREVIEW"};
  static const std::array<fs::path, 3> layouts{fs::path("Roberts Space Industries") / "StarCitizen",
                                               fs::path("RSI") / "StarCitizen",
                                               fs::path("StarCitizen")};
  std::vector<fs::path> out;
  out.reserve(roots.size() * channels.size() * layouts.size());
  for (const fs::path& root : roots)
    for (const char* channel : channels)
      for (const fs::path& layout : layouts) out.push_back(root / layout / channel / "Game.log");
  return out;
}

std::optional<fs::path> newest_candidate(const std::vector<fs::path>& candidates) {
  std::optional<fs::path> best;
  std::optional<fs::file_time_type> best_time;
  for (const fs::path& candidate : candidates) {
    std::error_code ec;
    const fs::file_status st = fs::status(candidate, ec);  // follows links, as reading the file would
    if (ec || !fs::exists(st)) continue;
    std::optional<fs::file_time_type> time;
    if (auto t = fs::last_write_time(candidate, ec); !ec) time = t;
    if (!best || !best_time || (time && *time >= *best_time)) {
      best = candidate;
      best_time = time;
    }
  }
  return best;
}

std::optional<fs::path> discover_game_log(const std::vector<fs::path>& roots) {
  return newest_candidate(game_log_candidates(roots));
}

}  // namespace keldra

/*
 * Builds the page's status record from a tracker's fields, read inside TrackerState::read; with no
 * tracker, or when the read returns nothing, every field keeps its default.
 */
#include "gameplay/capture/status.h"

#include <filesystem>
#include <system_error>

#include "base/text.h"
#include "gameplay/capture/log_file.h"

namespace keldra {

GameplayStatus read_gameplay_status(const TrackerState& tracker) {
  auto status = tracker.read([](const TrackerFields& f) {
    GameplayStatus s;
    if (f.log_path) {
      std::error_code ec;
      // The error_code overload turns a missing or unreadable log into available = false instead
      // of throwing.
      const auto meta = std::filesystem::status(*f.log_path, ec);
      s.available = !ec && std::filesystem::exists(meta);
      s.log_path = path_text(*f.log_path);
      s.channel = channel_for(*f.log_path);
    }
    s.monitoring = f.monitoring;
    s.indexing = f.indexing;
    s.current_session_id = f.current_session_id;
    s.indexed_sessions = f.indexed_sessions;
    s.queued_backups = f.queued_backups;
    s.last_event_at = f.last_event_at;
    s.last_error = f.last_error;
    return s;
  });
  // A nullopt from read gives the default record.
  return status ? *status : GameplayStatus{};
}

GameplayStatus gameplay_status(const GameplayState& state) {
  return state.tracker ? read_gameplay_status(*state.tracker) : GameplayStatus{};
}

}  // namespace keldra

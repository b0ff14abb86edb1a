#pragma once
// The status read: the tracker state as the page's GameplayStatus record.

#include <cstdint>
#include <optional>
#include <string>

#include "gameplay/capture/gameplay_state.h"
#include "gameplay/capture/tracker_state.h"

namespace keldra {

// The tracker's state as the page sees it.
struct GameplayStatus {
  bool available = false;
  bool monitoring = false;
  bool indexing = false;
  std::optional<std::string> log_path;
  std::optional<std::string> channel;
  std::optional<std::int64_t> current_session_id;
  std::uint64_t indexed_sessions = 0;
  std::uint64_t queued_backups = 0;
  std::optional<std::string> last_event_at;
  std::optional<std::string> last_error;
};

// Copies the tracker fields under its lock (checking that the log file's
// metadata can be read, under the same lock). A broken lock gives the empty
// status. Never fails.
GameplayStatus read_gameplay_status(const TrackerState& tracker);

// read_gameplay_status of the state's tracker.
GameplayStatus gameplay_status(const GameplayState& state);

}  // namespace keldra

#pragma once
// Following the live Game.log: one session per launch of the game, only the
// complete lines added since the last pass, closed when the game logs its quit.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "gameplay/capture/gameplay_state.h"
#include "gameplay/capture/log_file.h"
#include "gameplay/capture/owner_identity.h"

namespace keldra {

// The live log as a pass left it, read to its end.
struct LiveLogSeen {
  std::filesystem::path path;
  std::uint64_t size = 0;
  FileTime modified;
  std::optional<FileTime> created;
  bool operator==(const LiveLogSeen&) const = default;
};

// What the tracker keeps of the live log between passes, in memory only: the
// identity its owner stated, for the launch it was learned in (each launch
// has a session of its own), and the log as the last pass left it: a pass
// that finds it so again has nothing to read, and opens neither the log nor
// the database. The tracker forgets `seen` when the active log changes.
struct LiveOwner {
  std::int64_t session_id = 0;
  OwnerIdentity identity;
  std::optional<LiveLogSeen> seen;
};

// One pass over the live log: finds or creates the launch's session, stores the
// new complete lines and closes the session at its end marker. Gives the number
// of events stored, or the operating system's or the database's error text.
// Writes current_session_id, monitoring and last_event_at of the tracker state
// (skipped when its lock is broken). `owner`: kept from the last pass; when it
// is none or of another launch, the identity is learned again from the log's
// head, so nothing one launch learned carries into the next. Tracker thread only.
Result<std::uint64_t> process_live_log(const GameplayState& state,
                                       const std::filesystem::path& path,
                                       LiveOwner* owner = nullptr);

}  // namespace keldra

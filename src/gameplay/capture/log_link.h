#pragma once
// An archived log that the game moved away after the tracker followed it live
// is the same launch: its unread tail belongs to that session, not to a second
// one. Only a copy that provably holds the stored lines is linked; any other
// copy is imported as a session of its own, so no log is ever lost.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "gameplay/store/sqlite.h"

namespace keldra {

// The live session an archived copy continues.
struct FollowedLaunch {
  std::int64_t session_id = 0;
  std::uint64_t last_offset = 0;
  bool ended = false;
};

// The live session (imported 0) that `path`, an archived log whose first
// timestamp is `first_stamp`, is a copy of: the same channel, started_at equal
// to `first_stamp`, its log in the folder that holds the copy's "logbackups"
// folder (paths compared component by component), and the copy's first
// last_offset bytes end on a line break and hold the session's line_count
// lines whose events' sanitized texts are the stored ones, in order. Nothing
// when no session qualifies; the operating system's or the database's error
// text when the copy or the database cannot be read.
Result<std::optional<FollowedLaunch>> find_followed_launch(Connection& db,
                                                          const std::filesystem::path& path,
                                                          std::string_view first_stamp);

// In one transaction: the copy's complete lines after last_offset go into the
// launch's session with its counters, ended_at is set as a live pass sets it
// (an end marker in the tail, or more events after an end already read), and
// `backup_key` is recorded as handled. On failure nothing is stored and the
// error text is given.
Status link_to_followed_launch(Connection& db, const std::filesystem::path& path,
                               const std::string& backup_key, const FollowedLaunch& launch);

}  // namespace keldra

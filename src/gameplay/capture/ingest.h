#pragma once
// Storing a log's lines as events: the session row of a log, the events and
// read position of one pass in one transaction, and the session's end. Shared
// by the live log and the archived logs.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "base/result.h"
#include "gameplay/capture/owner_identity.h"
#include "gameplay/store/sqlite.h"

namespace keldra {

// What one ingest_lines call stored.
struct IngestOutcome {
  std::optional<std::string> last_occurred_at;  // of the last event inserted
  std::uint64_t inserted = 0;
  bool ended = false;  // an event read had is_session_end
};

// A new game_sessions row; counters start at 0 and ended_at at NULL.
struct SessionRow {
  std::string source_key;
  std::string source_path;
  std::string source_name;
  std::string channel;
  std::optional<std::string> build;
  std::string started_at;
  bool imported = false;
};

// Inserts `row` with created_at = now and gives its id, or the database's
// error text.
Result<std::int64_t> insert_session(Connection& db, const SessionRow& row);

// Further writes that must commit with the lines or not at all: called inside
// the transaction after the counters; an error rolls everything back.
using BeforeCommit = std::function<Status(const IngestOutcome&)>;

// Classifies and stores the complete lines of `path` from byte `offset` on,
// and moves the session's last_offset, line_count and event_count, all in one
// transaction. A partial last line is left for a later call. Any error rolls
// the whole call back and gives the operating system's or the database's text.
// `owner`: what the lines before `offset` told of the log's owner, kept by the
// caller between calls and grown by the lines stored (on an error, only by
// what the head told); none, or one whose head_read is false, is learned
// from all the lines before `offset` first.
Result<IngestOutcome> ingest_lines(Connection& db, const std::filesystem::path& path,
                                   std::int64_t session_id, std::uint64_t offset,
                                   const BeforeCommit& before_commit = {},
                                   OwnerIdentity* owner = nullptr);

// Closes the session: ended_at = the latest of `ended_at`, its started_at and
// its stored events' occurred_at (times compared as text).
Status end_session(Connection& db, std::int64_t session_id,
                   const std::optional<std::string>& ended_at);

}  // namespace keldra

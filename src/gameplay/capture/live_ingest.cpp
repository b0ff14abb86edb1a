#include "gameplay/capture/live_ingest.h"

#include <optional>

#include "base/text.h"
#include "gameplay/capture/ingest.h"
#include "gameplay/capture/log_file.h"
#include "gameplay/capture/patterns.h"

namespace keldra {
namespace {

struct StoredSession {
  std::int64_t id = 0;
  std::uint64_t last_offset = 0;
  bool ended = false;
};

Result<std::optional<StoredSession>> find_session(Connection& db, const std::string& key) {
  auto stmt = db.prepare("SELECT id, last_offset, ended_at FROM game_sessions WHERE source_key = ?1");
  TRY(stmt);
  stmt->bind(1, key);
  auto row = stmt->step();
  TRY(row);
  if (!*row) return std::optional<StoredSession>();
  const std::int64_t offset = stmt->int64(1);
  return std::optional<StoredSession>(
      StoredSession{stmt->int64(0), offset > 0 ? static_cast<std::uint64_t>(offset) : 0,
                    !stmt->is_null(2)});
}

// "live:" + the path as text + ":" + the session's started_at: the identity of
// one launch of the game.
std::string live_source_key(const std::filesystem::path& path, std::string_view started_at) {
  std::string key = "live:" + path_text(path) + ":";
  key.append(started_at);
  return key;
}

}  // namespace

Result<std::uint64_t> process_live_log(const GameplayState& state,
                                       const std::filesystem::path& path, LiveOwner* owner) {
  auto info = read_log_file_info(path);
  TRY(info);
  if (!info->is_regular) return Error{not_a_regular_file_error(*info)};
  const LiveLogSeen now{path, info->size, info->modified, info->created};
  // Nothing written since the last pass read it all.
  if (owner && owner->seen == now) return std::uint64_t{0};
  if (owner) owner->seen.reset();

  // Until the log has a timestamp its launch is known by the file's creation
  // time, which stays while the file grows; the last-write time would make
  // every write a new session that reads the whole log again.
  const std::string untimed_started_at =
      system_time_rfc3339(info->created.value_or(info->modified));
  const std::optional<std::string> stamp = first_timestamp(path);
  const std::string& started_at = stamp ? *stamp : untimed_started_at;
  const std::string key = live_source_key(path, started_at);

  auto db = open_connection(state.db_path);
  TRY(db);
  auto found = find_session(*db, key);
  TRY(found);
  if (!*found && stamp) {
    // A log that has just written its first timestamp keeps the session it
    // had, known from now on by that timestamp as a log timed from its start
    // is: a later launch that rewrites the same file (same creation time)
    // starts a session of its own instead of going on in this one.
    auto untimed = find_session(*db, live_source_key(path, untimed_started_at));
    TRY(untimed);
    if (*untimed && !(*untimed)->ended && (*untimed)->last_offset <= info->size) {
      auto rekey = db->prepare("UPDATE game_sessions SET source_key = ?1, started_at = ?2 WHERE id = ?3");
      TRY(rekey);
      rekey->bind(1, key).bind(2, *stamp).bind(3, (*untimed)->id);
      TRY(rekey->run());
      found = untimed;
    }
  }

  StoredSession session;
  if (*found) {
    session = **found;
  } else {
    SessionRow row{key,
                   path_text(path),
                   log_source_name(path, "Game.log"),
                   channel_for(path),
                   build_for(path),
                   started_at,
                   /*imported=*/false};
    auto id = insert_session(*db, row);
    TRY(id);
    session.id = *id;
  }

  if (session.ended) {  // a finished launch is never read again
    state.tracker->update([](TrackerFields& f) {
      f.current_session_id.reset();
      f.monitoring = true;
    });
    if (owner) owner->seen = now;
    return std::uint64_t{0};
  }
  state.tracker->update([&](TrackerFields& f) {
    f.current_session_id = session.id;
    f.monitoring = true;
  });
  if (info->size <= session.last_offset) {
    if (owner) owner->seen = now;
    return std::uint64_t{0};
  }

  OwnerIdentity fresh;
  OwnerIdentity* identity = &fresh;
  if (owner) {
    if (owner->session_id != session.id) *owner = LiveOwner{session.id, {}, {}};
    identity = &owner->identity;
  }
  auto outcome = ingest_lines(*db, path, session.id, session.last_offset, {}, identity);
  TRY(outcome);
  if (outcome->ended) {
    if (auto closed = end_session(*db, session.id, outcome->last_occurred_at); !closed)
      return Error{closed.error()};
  }
  if (outcome->ended || outcome->inserted > 0) {
    state.tracker->update([&](TrackerFields& f) {
      if (outcome->ended) f.current_session_id.reset();
      if (outcome->inserted > 0) f.last_event_at = outcome->last_occurred_at;
    });
  }
  // Read to the end of its complete lines: what is left waits for more.
  if (owner) owner->seen = now;
  return outcome->inserted;
}

}  // namespace keldra

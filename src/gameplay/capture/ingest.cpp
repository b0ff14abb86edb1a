#include "gameplay/capture/ingest.h"

#include <algorithm>
#include <chrono>

#include "base/text.h"
#include "gameplay/capture/classified_lines.h"
#include "gameplay/capture/log_file.h"

namespace keldra {
namespace {

constexpr const char* kInsertSession =
    "INSERT INTO game_sessions (source_key, source_path, source_name, channel, build, started_at, "
    "imported, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)";
constexpr const char* kInsertEvent =
    "INSERT INTO game_events (session_id, occurred_at, severity, category, event_type, title, "
    "summary, details_json, raw_sanitized, amount, quantity, location, item, mission_id, "
    "objective_id) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15)";
constexpr const char* kUpdateCounters =
    "UPDATE game_sessions SET last_offset = ?1, line_count = line_count + ?2, "
    "event_count = event_count + ?3 WHERE id = ?4";
// Lines after the quit may carry older times (a log holding several launches):
// the end is never before the start or any stored event.
constexpr const char* kEndSession =
    "UPDATE game_sessions SET ended_at = MAX(started_at, COALESCE(?1, started_at), "
    "COALESCE((SELECT MAX(occurred_at) FROM game_events WHERE session_id = ?2), started_at)) "
    "WHERE id = ?2";

void bind_event(Statement& insert, std::int64_t session_id, const ParsedEvent& ev) {
  insert.bind(1, session_id)
      .bind(2, ev.occurred_at)
      .bind(3, ev.severity)
      .bind(4, ev.category)
      .bind(5, ev.event_type)
      .bind(6, ev.title)
      .bind(7, ev.summary)
      .bind(8, ev.details_json)
      .bind(9, ev.raw_sanitized)
      .bind(10, ev.amount)
      .bind(11, ev.quantity)
      .bind(12, ev.location)
      .bind(13, ev.item)
      .bind(14, ev.mission_id)
      .bind(15, ev.objective_id);
}

// The owner's identity stated by the complete lines before `offset`: all of
// them, since a value stated anywhere before must not be stored later.
Status learn_owner_from_head(const std::filesystem::path& path, std::uint64_t offset,
                             OwnerIdentity& owner) {
  if (offset == 0) return {};
  auto file = LogFile::open(path);
  TRY(file);
  LineReader reader(*file);
  LogLine line;
  for (std::uint64_t read = 0; read < offset;) {
    auto got = reader.next(line);
    TRY(got);
    if (!*got) break;
    read += line.bytes;
    owner.learn(strip_line_break(line.text));
  }
  return {};
}

}  // namespace

Result<std::int64_t> insert_session(Connection& db, const SessionRow& row) {
  auto stmt = db.prepare(kInsertSession);
  TRY(stmt);
  stmt->bind(1, row.source_key)
      .bind(2, row.source_path)
      .bind(3, row.source_name)
      .bind(4, row.channel)
      .bind(5, row.build)
      .bind(6, row.started_at)
      .bind(7, std::int64_t{row.imported ? 1 : 0})
      .bind(8, rfc3339_utc(std::chrono::system_clock::now()));
  TRY(stmt->run());
  return static_cast<std::int64_t>(sqlite3_last_insert_rowid(db.get()));
}

Result<IngestOutcome> ingest_lines(Connection& db, const std::filesystem::path& path,
                                   std::int64_t session_id, std::uint64_t offset,
                                   const BeforeCommit& before_commit, OwnerIdentity* owner) {
  OwnerIdentity learned = owner ? *owner : OwnerIdentity{};
  if (!learned.head_read) {
    TRY(learn_owner_from_head(path, offset, learned));
    learned.head_read = true;
    // Once a launch: a pass that fails after this keeps what the head told,
    // or every later pass would read the whole log again.
    if (owner) *owner = learned;
  }
  auto file = LogFile::open(path);
  TRY(file);
  TRY(file->seek(offset));
  ClassifiedLines lines(std::move(*file), learned);

  // A long log touches far more index pages than the default 2 MB cache
  // holds; each would be written many times over. 64 MB takes memory only as
  // pages are used, so a pass over a few new lines costs nothing more.
  TRY(db.exec("PRAGMA cache_size=-65536"));
  TRY(db.exec("BEGIN DEFERRED"));
  RollbackGuard rollback(db);
  auto insert = db.prepare(kInsertEvent);
  TRY(insert);

  IngestOutcome outcome;
  std::uint64_t line_count = 0;
  ClassifiedChunk chunk;
  for (;;) {
    auto got = lines.next(chunk);
    TRY(got);
    if (!*got) break;
    offset += chunk.bytes;
    line_count += chunk.lines;
    for (ParsedEvent& ev : chunk.events) {
      bind_event(*insert, session_id, ev);
      TRY(insert->run());
      (void)insert->reset();
      outcome.last_occurred_at = std::move(ev.occurred_at);
      outcome.ended = outcome.ended || ev.is_session_end;
      ++outcome.inserted;
    }
  }

  auto counters = db.prepare(kUpdateCounters);
  TRY(counters);
  counters->bind(1, static_cast<std::int64_t>(offset))
      .bind(2, static_cast<std::int64_t>(line_count))
      .bind(3, static_cast<std::int64_t>(outcome.inserted))
      .bind(4, session_id);
  TRY(counters->run());
  if (before_commit) TRY(before_commit(outcome));
  TRY(db.exec("COMMIT"));
  if (owner) *owner = std::move(learned);  // the reader has ended: next() gave false
  return outcome;
}

Status end_session(Connection& db, std::int64_t session_id,
                   const std::optional<std::string>& ended_at) {
  auto stmt = db.prepare(kEndSession);
  TRY(stmt);
  stmt->bind(1, ended_at).bind(2, session_id);
  return stmt->run();
}

}  // namespace keldra

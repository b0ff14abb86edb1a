#include "gameplay/capture/log_link.h"

#include <chrono>
#include <vector>

#include "base/text.h"
#include "gameplay/capture/classifier.h"
#include "gameplay/capture/ingest.h"
#include "gameplay/capture/log_file.h"
#include "gameplay/store/database.h"

namespace keldra {
namespace {

namespace fs = std::filesystem;

struct Candidate {
  FollowedLaunch launch;
  std::uint64_t line_count = 0;
};

std::uint64_t unsigned_column(const Statement& stmt, int col) {
  const std::int64_t n = stmt.int64(col);
  return n > 0 ? static_cast<std::uint64_t>(n) : 0;
}

// Whether the copy begins with exactly the lines the session stored: the same
// number of lines up to a line break at last_offset, and the same events. The
// events are compared, not just counted, so a rewritten copy is never linked.
Result<bool> holds_stored_lines(Connection& db, const fs::path& path, const Candidate& candidate) {
  auto file = LogFile::open(path);
  TRY(file);
  auto stored = db.prepare("SELECT raw_sanitized FROM game_events WHERE session_id = ?1 ORDER BY id");
  TRY(stored);
  stored->bind(1, candidate.launch.session_id);

  LineReader reader(*file);
  std::uint64_t offset = 0;
  std::uint64_t lines = 0;
  LogLine line;
  OwnerIdentity owner;  // learned line by line, as the live passes did
  while (offset < candidate.launch.last_offset) {
    auto got = reader.next(line);
    TRY(got);
    if (!*got) return false;  // shorter than what was read live
    offset += line.bytes;
    if (++lines > candidate.line_count) return false;
    auto ev = classify_line(strip_line_break(line.text), std::chrono::system_clock::now(), owner);
    if (!ev) continue;
    auto row = stored->step();
    TRY(row);
    if (!*row || stored->text(0) != ev->raw_sanitized) return false;
  }
  if (offset != candidate.launch.last_offset || lines != candidate.line_count) return false;
  auto more = stored->step();
  TRY(more);
  return !*more;
}

}  // namespace

Result<std::optional<FollowedLaunch>> find_followed_launch(Connection& db, const fs::path& path,
                                                          std::string_view first_stamp) {
  const fs::path backups = path.parent_path();
  if (backups.filename() != "logbackups") return std::optional<FollowedLaunch>();
  const fs::path folder(path_text(backups.parent_path()));

  std::vector<Candidate> candidates;
  {
    auto stmt = db.prepare(
        "SELECT id, source_path, last_offset, line_count, ended_at FROM game_sessions "
        "WHERE imported = 0 AND channel = ?1 AND started_at = ?2 ORDER BY id");
    TRY(stmt);
    stmt->bind(1, channel_for(path)).bind(2, first_stamp);
    for (;;) {
      auto row = stmt->step();
      TRY(row);
      if (!*row) break;
      if (fs::path(stmt->text(1)).parent_path() != folder) continue;
      candidates.push_back({{stmt->int64(0), unsigned_column(*stmt, 2), !stmt->is_null(4)},
                            unsigned_column(*stmt, 3)});
    }
  }
  for (const Candidate& candidate : candidates) {
    auto holds = holds_stored_lines(db, path, candidate);
    TRY(holds);
    if (*holds) return std::optional<FollowedLaunch>(candidate.launch);
  }
  return std::optional<FollowedLaunch>();
}

Status link_to_followed_launch(Connection& db, const fs::path& path, const std::string& backup_key,
                               const FollowedLaunch& launch) {
  auto tail = ingest_lines(
      db, path, launch.session_id, launch.last_offset, [&](const IngestOutcome& read) -> Status {
        auto link = db.prepare("INSERT INTO game_log_links (backup_key, session_id) VALUES (?1, ?2)");
        TRY(link);
        link->bind(1, backup_key).bind(2, launch.session_id);
        if (auto linked = link->run(); !linked) return linked;
        // As one live pass over the whole log would have left it.
        if (read.ended || (launch.ended && read.last_occurred_at))
          return end_session(db, launch.session_id, read.last_occurred_at);
        return {};
      });
  TRY(tail);
  return {};
}

}  // namespace keldra

/*
 * Builds and runs the parameterised SQLite reads behind event lists. prepare_bound binds a
 * positional list after checking its length. query_single_row and query_matching_count step to one
 * row and read a count. query_events builds an id subquery for one page and maps each row through
 * map_event_row via collect_rows. Any failing prepare, step or read returns early as an Error
 * through TRY.
 */
#include "gameplay/history/event_query.h"

#include "gameplay/store/row_reader.h"

namespace keldra {

std::uint32_t event_page_limit(std::optional<std::uint32_t> limit) {
  const std::uint32_t n = limit.value_or(100);
  // Example: 0 gives 1, 750 gives 500, 42 stays 42, and no limit gives 100.
  return n > 500 ? 500 : n == 0 ? 1 : n;
}

Result<Statement> prepare_bound(Connection& db, std::string_view sql, const SqlParams& params) {
  auto stmt = db.prepare(sql);
  TRY(stmt);
  // Checked before any bind, so a short or long list fails as a whole instead of binding only part
  // of it.
  if (stmt->parameter_count() != static_cast<int>(params.size()))
    return Error{"Wrong number of parameters: the statement takes " +
                 std::to_string(stmt->parameter_count()) + ", " + std::to_string(params.size()) +
                 " given."};
  for (std::size_t i = 0; i < params.size(); ++i)
    std::visit([&](const auto& value) { stmt->bind(static_cast<int>(i + 1), value); }, params[i]);
  return stmt;
}

Result<Statement> query_single_row(Connection& db, std::string_view sql, const SqlParams& params) {
  auto stmt = prepare_bound(db, sql, params);
  TRY(stmt);
  auto row = stmt->step();
  TRY(row);
  // A successful step with no row still fails, so callers can read columns at once.
  if (!*row) return Error{"The query returned no row."};
  return stmt;
}

Result<std::uint64_t> query_matching_count(Connection& db, std::string_view sql,
                                           const SqlParams& params) {
  auto stmt = query_single_row(db, sql, params);
  TRY(stmt);
  RowReader r(*stmt);
  const std::uint64_t n = r.count(0);
  TRY(r);
  return n;
}

Result<GameEvent> map_event_row(const Statement& stmt) {
  RowReader r(stmt);
  GameEvent e;
  e.id = r.int64(0);
  e.session_id = r.int64(1);
  e.occurred_at = r.text(2);
  e.severity = r.text(3);
  e.category = r.text(4);
  e.event_type = r.text(5);
  e.title = r.text(6);
  e.summary = r.text(7);
  // details are parsed leniently: any text that is no JSON object reads as {}
  if (stmt.type(8) == SQLITE_TEXT)
    e.details = parse_event_details(stmt.text(8));
  else
    r.text(8);  // records the kind mismatch
  e.raw_sanitized = r.text(9);
  e.amount = r.optional_real(10);
  e.quantity = r.optional_real(11);
  e.location = r.optional_text(12);
  e.item = r.optional_text(13);
  e.mission_id = r.optional_text(14);
  e.objective_id = r.optional_text(15);
  TRY(r);
  return e;
}

Result<std::vector<GameEvent>> query_events(Connection& db, std::string_view where_clause,
                                            SqlParams params, std::uint32_t limit,
                                            std::uint32_t offset, PageWalk walk) {
  // The page's ids are chosen first, so that the ordering can run on an index
  // that holds the filtered columns; only the rows of the page are read whole.
  std::string sql =
      "SELECT id, session_id, occurred_at, severity, category, event_type, title, summary, "
      "details_json,\nraw_sanitized, amount, quantity, location, item, mission_id, objective_id\n"
      "FROM game_events WHERE id IN (SELECT id FROM game_events ";
  // The index hint applies only to the inner id selection.
  if (walk == PageWalk::kNewestFirst) sql += "INDEXED BY idx_game_events_time ";
  sql += where_clause;
  // The outer ORDER BY is repeated because IN does not carry the subquery's order to the outer
  // rows.
  sql +=
      " ORDER BY occurred_at DESC, id DESC LIMIT ? OFFSET ?)\nORDER BY occurred_at DESC, id DESC";
  // Limit and offset go last, matching the two placeholders after those of where_clause; params is
  // taken by value, so the caller's list is unchanged.
  params.emplace_back(std::int64_t{limit});
  params.emplace_back(std::int64_t{offset});
  auto stmt = prepare_bound(db, sql, params);
  TRY(stmt);
  return collect_rows(*stmt, map_event_row);
}

}  // namespace keldra

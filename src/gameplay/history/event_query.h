#pragma once
// The event page shared by the snapshot and the drill-down, and the helpers
// that bind positional parameters and read single counts.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/result.h"
#include "gameplay/history/records.h"
#include "gameplay/store/sqlite.h"

namespace keldra {

// One positional parameter; texts from the page reach SQL only this way.
using SqlParam = std::variant<std::int64_t, std::string>;
using SqlParams = std::vector<SqlParam>;

// The page size of an event list: 100 when none is given, else held to 1..500.
std::uint32_t event_page_limit(std::optional<std::uint32_t> limit);

// Prepares `sql` and binds `params` at positions 1, 2, ...; fails when the
// statement's placeholder count differs from the list.
Result<Statement> prepare_bound(Connection& db, std::string_view sql, const SqlParams& params);

// Prepares and binds `sql` and steps to its first row; a statement that gives
// no row fails.
Result<Statement> query_single_row(Connection& db, std::string_view sql,
                                   const SqlParams& params = {});

// Every row of a running statement read with `map`; the first row that cannot
// be read fails the list.
template <class T>
Result<std::vector<T>> collect_rows(Statement& stmt, Result<T> (*map)(const Statement&)) {
  std::vector<T> rows;
  for (;;) {
    auto row = stmt.step();
    TRY(row);
    if (!*row) return rows;
    auto value = map(stmt);
    TRY(value);
    rows.push_back(std::move(value.value()));
  }
}

// Column 0 of the single row of `sql` as a count (for COUNT statements).
Result<std::uint64_t> query_matching_count(Connection& db, std::string_view sql,
                                           const SqlParams& params);

// The current row of an event page statement (the 16 game_events columns in
// table order) as a GameEvent.
Result<GameEvent> map_event_row(const Statement& stmt);

// How the page's events are found: as the planner chooses, or by walking
// every event newest first until the page is full (for a filter that matches
// a good share of them, sooner than sorting all its matches).
enum class PageWalk { kPlanned, kNewestFirst };

// One page of events, newest occurred_at first and the newest id first among
// equal times. `where_clause` is "" or "WHERE ..." with placeholders for
// `params`; limit and offset are bound after them. The walk changes only the
// cost, never the rows.
Result<std::vector<GameEvent>> query_events(Connection& db, std::string_view where_clause,
                                            SqlParams params, std::uint32_t limit,
                                            std::uint32_t offset,
                                            PageWalk walk = PageWalk::kPlanned);

}  // namespace keldra

#pragma once
// The snapshot behind get_gameplay_snapshot: totals and category breakdown of
// the session scope, the newest sessions, and one page of matching events.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "gameplay/history/event_query.h"
#include "gameplay/history/records.h"
#include "gameplay/store/database.h"
#include "gameplay/store/search_index.h"
#include "gameplay/store/sqlite.h"

namespace keldra {

// The event filter: `clause` is "" or "WHERE " + conditions joined by " AND ",
// with positional "?" placeholders for `params` in order.
struct EventFilter {
  std::string clause;
  SqlParams params;
};

// A search text worked out once, for the filter and the count: trimmed of
// white space at both ends, as its LIKE pattern "%...%" (the user's own "%"
// and "_" keep their LIKE meaning) and the index query it allows.
struct EventSearch {
  explicit EventSearch(const std::string& text);
  std::string pattern;
  std::optional<SearchIndexQuery> index_query;
};

// Session (exact id), category (exact text) and search (the pattern matched
// with LIKE over seven columns). Given the search index's reach, the search's
// candidates come from the index and from a scan of the events it does not
// hold, where the text allows; an `exact` query's candidates from the index
// are its matches, and are not tested again. Never fails.
EventFilter event_filter(std::optional<std::int64_t> session_id,
                         const std::optional<std::string>& category,
                         const std::optional<EventSearch>& search,
                         std::optional<SearchIndexReach> search_index = std::nullopt);

// Row readers of the category breakdown and the session list statements.
Result<CategoryCount> map_category_count_row(const Statement& stmt);
Result<GameSession> map_session_row(const Statement& stmt);

// Every row of a prepared session list statement; the first unreadable row
// fails the list.
Result<std::vector<GameSession>> collect_session_rows(Statement& stmt);

// The snapshot on its own connection, its statements in one read
// transaction, then the tracker status. Gives the first database error's
// text; no partial snapshot. `limit` and `offset` are used as given.
// `after_index_state` runs once the search index's state is read (tests
// commit there).
Result<GameplaySnapshot> query_snapshot(const GameplayState& state,
                                        std::optional<std::int64_t> session_id,
                                        const std::optional<std::string>& category,
                                        const std::optional<std::string>& search,
                                        std::uint32_t offset, std::uint32_t limit,
                                        const std::function<void()>& after_index_state = {});

// The command's argument rules, then query_snapshot: category "all" means
// none; a blank search means none; offset defaults to 0; limit defaults to
// 100 and is held to 1..500.
Result<GameplaySnapshot> run_snapshot_query(const GameplayState& state,
                                            std::optional<std::int64_t> session_id,
                                            std::optional<std::string> category,
                                            std::optional<std::string> search,
                                            std::optional<std::uint32_t> offset,
                                            std::optional<std::uint32_t> limit);

}  // namespace keldra

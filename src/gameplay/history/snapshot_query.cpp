#include "gameplay/history/snapshot_query.h"

#include "base/text.h"
#include "gameplay/capture/status.h"
#include "gameplay/store/event_vocabulary.h"
#include "gameplay/store/row_reader.h"
#include "gameplay/store/search_index.h"

namespace keldra {
namespace {

constexpr const char* kSearchClause =
    "(title LIKE ? OR summary LIKE ? OR event_type LIKE ? OR item LIKE ? OR location LIKE ? OR "
    "details_json LIKE ? OR raw_sanitized LIKE ?)";

// The scope id goes into the text as decimal digits: it is a typed integer.
std::string scope_text(std::optional<std::int64_t> session_id) {
  return session_id ? "session_id = " + std::to_string(*session_id) : "1 = 1";
}

// Totals of one session: a single pass over its events.
std::string session_summary_sql(std::int64_t session_id) {
  return "SELECT 1,\nCOUNT(*),\n"
         "COALESCE(SUM(CASE WHEN " + sql::kGameplayEvent + " THEN 1 ELSE 0 END), 0),\n"
         "COALESCE(SUM(CASE WHEN " + sql::kEarning + " THEN amount ELSE 0 END), 0),\n"
         "COALESCE(SUM(CASE WHEN " + sql::kPurchase + " THEN amount ELSE 0 END), 0),\n"
         "COALESCE(SUM(CASE WHEN " + sql::kMissionCompletion + " THEN 1 ELSE 0 END), 0),\n"
         "COALESCE(SUM(CASE WHEN " + sql::kPurchase + " THEN 1 ELSE 0 END), 0),\n"
         "COALESCE(SUM(CASE WHEN " + sql::kCargoAction + " THEN 1 ELSE 0 END), 0),\n"
         "COUNT(DISTINCT CASE WHEN location IS NOT NULL AND location <> '' THEN location END),\n"
         "COALESCE(SUM(CASE WHEN " + sql::kDisconnect + " THEN 1 ELSE 0 END), 0)\n"
         "FROM game_events WHERE session_id = " +
         std::to_string(session_id);
}

// Totals of all sessions without a pass over every event: each figure is read
// from an index that holds just the events it counts. The three category
// figures come from the category breakdown instead.
constexpr SqlText<1024> kOverallSummarySql{
    "SELECT (SELECT COUNT(*) FROM game_sessions),\n"
    "COALESCE((SELECT SUM(amount) FROM game_events\n"
    "  WHERE ", sql::kEarning, "), 0),\n"
    "COALESCE((SELECT SUM(amount) FROM game_events\n"
    "  WHERE ", sql::kPurchase, "), 0),\n"
    "(SELECT COUNT(*) FROM game_events WHERE ", sql::kMissionCompletion, "),\n"
    "(SELECT COUNT(*) FROM game_events WHERE ", sql::kPurchase, "),\n"
    // distinct locations by stepping from one to the next through the index
    "(WITH RECURSIVE seen(location) AS (\n"
    "  SELECT MIN(location) FROM game_events WHERE location IS NOT NULL AND location <> ''\n"
    "  UNION ALL SELECT (SELECT MIN(location) FROM game_events WHERE location > seen.location)\n"
    "  FROM seen WHERE seen.location IS NOT NULL)\n"
    " SELECT COUNT(location) FROM seen),\n"
    "(SELECT COUNT(*) FROM game_events\n"
    "  WHERE ", sql::kDisconnect, ")"};

Result<GameplaySummary> query_session_summary(Connection& db, std::int64_t session_id) {
  auto stmt = query_single_row(db, session_summary_sql(session_id));
  TRY(stmt);
  RowReader r(*stmt);
  GameplaySummary s;
  s.total_sessions = r.count(0);
  s.total_events = r.count(1);
  s.gameplay_events = r.count(2);
  s.credits_earned = r.real(3);
  s.credits_spent = r.real(4);
  s.missions_completed = r.count(5);
  s.purchases = r.count(6);
  s.cargo_actions = r.count(7);
  s.locations_visited = r.count(8);
  s.disconnects = r.count(9);
  TRY(r);
  return s;
}

Result<GameplaySummary> query_overall_summary(Connection& db,
                                              const std::vector<CategoryCount>& counts) {
  auto stmt = query_single_row(db, kOverallSummarySql);
  TRY(stmt);
  RowReader r(*stmt);
  GameplaySummary s;
  s.total_sessions = r.count(0);
  s.credits_earned = r.real(1);
  s.credits_spent = r.real(2);
  s.missions_completed = r.count(3);
  s.purchases = r.count(4);
  s.locations_visited = r.count(5);
  s.disconnects = r.count(6);
  TRY(r);
  for (const CategoryCount& c : counts) {
    s.total_events += c.count;
    if (c.category != category::kOther && c.category != category::kDiagnostics)
      s.gameplay_events += c.count;
    if (c.category == category::kCargo) s.cargo_actions += c.count;
  }
  return s;
}

// The breakdown of all sessions steps from one category to the next through
// the category index and counts each one's range: a quarter cheaper than
// grouping every entry of the index.
constexpr const char* kOverallCategoryCountsSql =
    "WITH RECURSIVE seen(category) AS (\n"
    "  SELECT MIN(category) FROM game_events\n"
    "  UNION ALL SELECT (SELECT MIN(category) FROM game_events WHERE category > seen.category)\n"
    "  FROM seen WHERE seen.category IS NOT NULL)\n"
    "SELECT category, (SELECT COUNT(*) FROM game_events WHERE category = seen.category) AS events\n"
    "FROM seen WHERE category IS NOT NULL ORDER BY events DESC";

Result<std::vector<CategoryCount>> query_category_counts(Connection& db,
                                                         std::optional<std::int64_t> session_id) {
  auto stmt = db.prepare(session_id ? "SELECT category, COUNT(*) FROM game_events WHERE " +
                                          scope_text(session_id) +
                                          " GROUP BY category ORDER BY COUNT(*) DESC"
                                    : std::string(kOverallCategoryCountsSql));
  TRY(stmt);
  return collect_rows(*stmt, map_category_count_row);
}

// The events a search scans because the index does not hold them, each range
// of ids as a condition with its parameters.
struct ScannedRange {
  const char* condition;
  SqlParams params;
};

std::vector<ScannedRange> scanned_ranges(const SearchIndexReach& reach) {
  std::vector<ScannedRange> ranges;
  if (reach.unfilled)
    ranges.push_back({"id >= ? AND id < ?", {reach.unfilled->from, reach.unfilled->below}});
  if (reach.newer_from) ranges.push_back({"id >= ?", {*reach.newer_from}});
  return ranges;
}

void add_search_pattern(SqlParams& params, const EventSearch& search) {
  for (int i = 0; i < 7; ++i) params.emplace_back(search.pattern);
}

void append(SqlParams& params, const SqlParams& more) {
  params.insert(params.end(), more.begin(), more.end());
}

// A piece of SQL text with the parameters of its placeholders, so the two
// stay in step as a statement is put together.
struct SqlPart {
  std::string text;
  SqlParams params;
  SqlPart& operator+=(const SqlPart& more) {
    text += more.text;
    append(params, more.params);
    return *this;
  }
};

SqlPart search_clause(const EventSearch& search) {
  SqlPart part{kSearchClause, {}};
  add_search_pattern(part.params, search);
  return part;
}

// A search through the index, counted part by part so that no event is read
// twice: the index's matches outside the unfilled range (which it may hold a
// few of), then each part it does not hold, by LIKE. An exact search over
// every event is counted in the index alone; elsewhere the exact matches are
// read for their session or category only.
Result<std::uint64_t> count_indexed_search(Connection& db, std::optional<std::int64_t> session_id,
                                           const std::optional<std::string>& category,
                                           const EventSearch& search,
                                           const SearchIndexReach& reach) {
  const EventFilter filter = event_filter(session_id, category, std::nullopt);
  const SqlPart scope{filter.clause.empty() ? "WHERE " : filter.clause + " AND ", filter.params};
  const bool exact = search.index_query->exact;
  const SqlPart match{"game_events_search MATCH ?", {search.index_query->match}};
  SqlPart sql{"SELECT (SELECT COUNT(*) FROM ", {}};
  if (exact && filter.clause.empty()) {
    sql += {"game_events_search WHERE ", {}};
    sql += match;
    if (reach.unfilled) sql += {" AND NOT (rowid >= ? AND rowid < ?)", {reach.unfilled->from, reach.unfilled->below}};
  } else {
    sql += {"game_events ", {}};
    sql += scope;
    if (!exact) {
      sql += search_clause(search);
      sql += {" AND ", {}};
    }
    sql += {"id IN (SELECT rowid FROM game_events_search WHERE ", {}};
    sql += match;
    sql += {")", {}};
    if (reach.unfilled) sql += {" AND NOT (id >= ? AND id < ?)", {reach.unfilled->from, reach.unfilled->below}};
  }
  sql += {")", {}};
  for (const ScannedRange& range : scanned_ranges(reach)) {
    sql += {" + (SELECT COUNT(*) FROM game_events ", {}};
    sql += scope;
    sql += {std::string(range.condition) + " AND ", range.params};
    sql += search_clause(search);
    sql += {")", {}};
  }
  return query_matching_count(db, sql.text, sql.params);
}

}  // namespace

EventSearch::EventSearch(const std::string& text) {
  const std::string_view trimmed = trim_white_space(text);
  pattern = "%" + std::string(trimmed) + "%";
  index_query = search_index_query(trimmed);
}

EventFilter event_filter(std::optional<std::int64_t> session_id,
                         const std::optional<std::string>& category,
                         const std::optional<EventSearch>& search,
                         std::optional<SearchIndexReach> search_index) {
  EventFilter filter;
  std::vector<std::string> conditions;
  if (session_id) {
    conditions.emplace_back("session_id = ?");
    filter.params.emplace_back(*session_id);
  }
  if (category) {
    conditions.emplace_back("category = ?");
    filter.params.emplace_back(*category);
  }
  const bool indexed = search && search->index_query && search_index;
  if (search && !(indexed && search->index_query->exact)) {
    conditions.emplace_back(kSearchClause);
    add_search_pattern(filter.params, *search);
  }
  if (indexed) {
    // One list of ids: the page then reads its candidates by id, as the count
    // does (with "OR id >= ?" the page walked the time index over every event
    // instead). The parts the index does not hold give only their matches, so
    // that a rebuild that has just begun lists no more than a scan would find.
    std::string candidates =
        "id IN (SELECT rowid FROM game_events_search WHERE game_events_search MATCH ?";
    filter.params.emplace_back(search->index_query->match);
    for (const ScannedRange& range : scanned_ranges(*search_index)) {
      candidates += std::string(" UNION ALL SELECT id FROM game_events WHERE ") + range.condition +
                    " AND " + kSearchClause;
      append(filter.params, range.params);
      add_search_pattern(filter.params, *search);
    }
    conditions.push_back(candidates + ")");
  }
  for (std::size_t i = 0; i < conditions.size(); ++i)
    filter.clause += (i == 0 ? "WHERE " : " AND ") + conditions[i];
  return filter;
}

Result<CategoryCount> map_category_count_row(const Statement& stmt) {
  RowReader r(stmt);
  CategoryCount c;
  c.category = r.text(0);
  c.count = r.count(1);
  TRY(r);
  return c;
}

Result<GameSession> map_session_row(const Statement& stmt) {
  RowReader r(stmt);
  GameSession s;
  s.id = r.int64(0);
  s.channel = r.text(1);
  s.build = r.optional_text(2);
  s.started_at = r.text(3);
  s.ended_at = r.optional_text(4);
  s.event_count = r.count(5);
  s.source_name = r.text(6);
  s.imported = r.flag(7);
  TRY(r);
  return s;
}

Result<std::vector<GameSession>> collect_session_rows(Statement& stmt) {
  return collect_rows(stmt, map_session_row);
}

Result<GameplaySnapshot> query_snapshot(const GameplayState& state,
                                        std::optional<std::int64_t> session_id,
                                        const std::optional<std::string>& category,
                                        const std::optional<std::string>& search,
                                        std::uint32_t offset, std::uint32_t limit,
                                        const std::function<void()>& after_index_state) {
  auto db = open_connection(state.db_path);
  TRY(db);
  // One read transaction: the index's state, the breakdown, the totals and
  // the page all see the same commit, so a batch of the index (or new
  // events) committed meanwhile is neither counted twice nor missed.
  TRY(db->exec("BEGIN DEFERRED"));
  RollbackGuard end_read(*db);
  GameplaySnapshot snapshot;

  auto counts = query_category_counts(*db, session_id);
  TRY(counts);
  snapshot.category_counts = std::move(counts.value());

  auto summary = session_id ? query_session_summary(*db, *session_id)
                            : query_overall_summary(*db, snapshot.category_counts);
  TRY(summary);
  snapshot.summary = *summary;

  auto stmt = db->prepare(
      "SELECT id, channel, build, started_at, ended_at, event_count, source_name, imported\n"
      "FROM game_sessions ORDER BY started_at DESC LIMIT 250");
  TRY(stmt);
  auto sessions = collect_session_rows(*stmt);
  TRY(sessions);
  snapshot.sessions = std::move(sessions.value());

  // Without a usable index (or on a failure to read its state) the search
  // scans every event, with the same rows; the index is asked only for a text
  // it can serve.
  std::optional<EventSearch> event_search;
  if (search) event_search.emplace(*search);
  std::optional<SearchIndexReach> reach;
  if (event_search && event_search->index_query)
    if (auto read = search_index_reach(*db)) reach = *read;
  if (after_index_state) after_index_state();
  const EventFilter filter = event_filter(session_id, category, event_search, reach);
  if (filter.clause.empty()) {
    snapshot.total_matching_events = snapshot.summary.total_events;  // every event matches
  } else {
    auto matching = reach ? count_indexed_search(*db, session_id, category, *event_search, *reach)
                          : query_matching_count(*db, "SELECT COUNT(*) FROM game_events " + filter.clause,
                                                 filter.params);
    TRY(matching);
    snapshot.total_matching_events = *matching;
  }

  // Past the last match the page is empty; skipping it spares a search that
  // matches nothing a second pass over every event.
  if (offset < snapshot.total_matching_events) {
    // A search matching m of the N events reaches the end of the page (n) by
    // walking every event newest first after about n * N / m of them, while
    // sorting its matches reads all m, after a scan of the u events that the
    // index has yet to take in a rebuild: the walk is taken when it reads
    // fewer. Never for one session: the walk would pass every session's events.
    const std::uint64_t matching = snapshot.total_matching_events;
    const std::uint64_t unfilled =
        reach && reach->unfilled
            ? static_cast<std::uint64_t>(reach->unfilled->below - reach->unfilled->from)
            : 0;
    const bool walk = search && !session_id &&
                      (std::uint64_t{offset} + limit) * snapshot.summary.total_events <=
                          matching * (matching + unfilled);
    // The walk meets a match every few events: testing those is cheaper than
    // first reading every candidate out of the index.
    const EventFilter page_filter =
        walk ? event_filter(session_id, category, event_search) : filter;
    auto events = query_events(*db, page_filter.clause, page_filter.params, limit, offset,
                               walk ? PageWalk::kNewestFirst : PageWalk::kPlanned);
    TRY(events);
    snapshot.events = std::move(events.value());
  }

  snapshot.fetched_at = now_rfc3339();
  snapshot.status = gameplay_status(state);
  return snapshot;
}

Result<GameplaySnapshot> run_snapshot_query(const GameplayState& state,
                                            std::optional<std::int64_t> session_id,
                                            std::optional<std::string> category,
                                            std::optional<std::string> search,
                                            std::optional<std::uint32_t> offset,
                                            std::optional<std::uint32_t> limit) {
  if (category && *category == "all") category.reset();
  if (search && trim_white_space(*search).empty()) search.reset();
  return query_snapshot(state, session_id, category, search, offset.value_or(0),
                        event_page_limit(limit));
}

}  // namespace keldra

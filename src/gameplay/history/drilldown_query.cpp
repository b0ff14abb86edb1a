/*
 * Answers drill-down requests over the gameplay database. query_drilldown opens its own
 * connection, looks the metric up in the fixed kMetrics catalogue and hands it to one of four
 * builders, chosen by whether the metric has a base condition and whether a group key was given.
 * For event metrics, the catalogue's SQL fragments are spliced into one WHERE text that the
 * totals, groups and event-list queries all share, so the three count the same rows; only the
 * group key supplied by the caller travels as a bound parameter. Groups without a context
 * expression get theirs afterwards from fill_latest_locations, and the row mappers turn each
 * result row into a DetailGroup or fail the whole reply.
 */
#include "gameplay/history/drilldown_query.h"

#include <charconv>
#include <unordered_map>

#include "gameplay/store/event_vocabulary.h"
#include "gameplay/store/row_reader.h"

namespace keldra {
namespace {

// One catalogue entry. base, group and context are SQL text pasted straight into queries, so each
// must be a valid expression over game_events.
struct Metric {
  const char* id;
  const char* title;
  const char* description;
  const char* base;     // selects the metric's events; null for "sessions"
  const char* group;    // a group's key and label
  // The text "NULL" differs from a null pointer here: groups_sql selects that literal, so
  // gameplayEvents groups get no context at all, while a null pointer sends the metric through
  // fill_latest_locations.
  const char* context;  // a group's context; null: the latest known location
};

// The purchase condition narrowed to rows that carry an amount, so creditsSpent's COUNT and SUM
// cover the same priced purchases.
constexpr SqlText kPricedPurchase{sql::kPurchase, " AND amount IS NOT NULL"};
constexpr SqlText kPricedEarning{sql::kEarning, " AND amount IS NOT NULL"};

// Ids are matched exactly and case-sensitively. "sessions" has no base and is served by the
// session builders instead of the event queries.
constexpr Metric kMetrics[] = {
    {"purchases", "Purchases",
     "Every recorded item and commodity purchase, including quantity, price, item, and location "
     "when logged.",
     sql::kPurchase.c_str(), "COALESCE(item, event_type)", nullptr},
    {"creditsSpent", "Credits spent",
     "Recorded item and commodity purchases, grouped by item with the latest known shop or "
     "location.",
     kPricedPurchase.c_str(), "COALESCE(item, event_type)", nullptr},
    {"cargoActions", "Cargo actions",
     "Cargo, freight elevator, warehouse, and inventory activity grouped by the original event "
     "type.",
     sql::kCargoAction.c_str(), "event_type", nullptr},
    {"creditsEarned", "Credits earned",
     "Mission rewards and recorded item or commodity sales, with individual values and references "
     "when available.",
     kPricedEarning.c_str(), "COALESCE(mission_id, item, title, event_type)", "MAX(title)"},
    {"gameplayEvents", "Gameplay events",
     "All classified activity except diagnostic and unclassified records, grouped by category.",
     sql::kGameplayEvent.c_str(), "category", "NULL"},
    {"locationsVisited", "Known locations",
     "Every named location found in captured events, with activity count, categories, and most "
     "recent occurrence.",
     "location IS NOT NULL AND location <> ''", "location", "GROUP_CONCAT(DISTINCT category)"},
    {"missionsCompleted", "Completed missions",
     "Mission completion records grouped by mission identifier or the best available log title.",
     sql::kMissionCompletion.c_str(), "COALESCE(mission_id, title, event_type)", "MAX(title)"},
    {"sessions", "Captured sessions",
     "Every indexed play session, including channel, build, start time, duration, and captured "
     "event count.",
     nullptr, nullptr, nullptr},
};

// Linear scan over the eight entries; returns a pointer into the static table, which stays valid
// for the whole program.
const Metric* find_metric(const std::string& id) {
  for (const Metric& m : kMetrics)
    if (id == m.id) return &m;
  return nullptr;
}

// Scope ids go into the text as decimal digits: they are typed integers.
std::string where_text(const Metric& m, std::optional<std::int64_t> session_id) {
  // Precondition: m.base is not null. query_drilldown sends the null-base "sessions" metric
  // elsewhere.
  std::string where = m.base;
  // Scope 5 gives "<base> AND session_id = 5"; a negative scope prints with its minus sign.
  if (session_id) where += " AND session_id = " + std::to_string(*session_id);
  return where;
}

// Groups as the catalogue gives them: at most 100, the most recently active
// first, equal times by group value.
std::string groups_sql(const Metric& m, const std::string& where) {
  // The group expression appears three times: as column 0, in GROUP BY and as the tie-break. A
  // group's key is therefore exactly the value that a later ?1 lookup in metric_group_events
  // compares against.
  const std::string group = m.group;
  // When there is no context expression, the literal NULL is selected, and the context stays empty
  // until fill_latest_locations fills it.
  return "SELECT " + group + ", " + (m.context ? m.context : "NULL") +
         ", COUNT(*), COALESCE(SUM(amount), 0), MAX(occurred_at)\nFROM game_events WHERE " + where +
         " GROUP BY " + group + " ORDER BY MAX(occurred_at) DESC, " + group + " ASC LIMIT 100";
}

// Sets each group's context to its latest known location: that of its newest
// event (in event-list order) that has one.
Status fill_latest_locations(Connection& db, const Metric& m, const std::string& where,
                             std::vector<DetailGroup>& groups) {
  // Maps the key of each group still lacking a location to that group. The pointers point into
  // `groups`, which is not resized here, so they stay valid.
  std::unordered_map<std::string, DetailGroup*> open;
  for (DetailGroup& g : groups) open.emplace(g.key, &g);
  auto stmt =
      db.prepare(std::string("SELECT ") + m.group + ", location FROM game_events WHERE " + where +
                 " AND location IS NOT NULL AND location <> ''\n"
                 "ORDER BY occurred_at DESC, id DESC");
  TRY(stmt);
  // Rows arrive newest first, so the first row seen for a key is its latest located event. The
  // loop stops as soon as every group is settled instead of reading every remaining row.
  while (!open.empty()) {
    auto row = stmt->step();
    TRY(row);
    // Groups whose events never carry a location keep an empty context.
    if (!*row) break;
    RowReader r(*stmt);
    const std::string key = r.text(0);
    std::string location = r.text(1);
    TRY(r);
    // Rows belonging to groups outside the 100 returned, or to groups already settled, are
    // skipped.
    if (auto it = open.find(key); it != open.end()) {
      it->second->context = std::move(location);
      open.erase(it);
    }
  }
  return {};
}

// Reads COUNT(*) from column 0 and the amount sum from column 1 of a one-row query; a read error
// in either column fails the pair.
Result<std::pair<std::uint64_t, double>> read_totals(Connection& db, const std::string& sql,
                                                     const SqlParams& params) {
  auto stmt = query_single_row(db, sql, params);
  TRY(stmt);
  RowReader r(*stmt);
  std::pair<std::uint64_t, double> totals{r.count(0), r.real(1)};
  TRY(r);
  return totals;
}

// An optional "+" or "-", then one or more ASCII digits, within range.
std::optional<std::int64_t> parse_session_key(std::string_view key) {
  // The form check runs first and rejects spaces, a second sign, decimal points, hex prefixes and
  // non-ASCII digits before any conversion.
  std::string_view digits = key;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  for (char c : digits)
    if (c < '0' || c > '9') return std::nullopt;
  // std::from_chars accepts a leading '-' but not '+', so only the plus is stripped: "+2" and
  // "0002" both give 2, and "-0" gives 0.
  if (key.front() == '+') key.remove_prefix(1);
  std::int64_t id = 0;
  const auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), id);
  // A value beyond the int64 range, such as 9223372036854775808, yields result_out_of_range and is
  // refused like a malformed key.
  if (ec != std::errc() || end != key.data() + key.size()) return std::nullopt;
  return id;
}

// Steps run in order: totals over every matching event (not only the 100 groups), then the groups,
// then their latest locations, then the newest `limit` events. The first failure ends the reply.
Result<GameplayDrilldown> metric_groups(Connection& db, const Metric& m,
                                        std::optional<std::int64_t> session_id,
                                        std::uint32_t limit) {
  const std::string where = where_text(m, session_id);
  auto totals = read_totals(
      db, "SELECT COUNT(*), COALESCE(SUM(amount), 0) FROM game_events WHERE " + where, {});
  TRY(totals);
  auto stmt = db.prepare(groups_sql(m, where));
  TRY(stmt);
  auto groups = collect_metric_group_rows(*stmt);
  TRY(groups);
  if (!m.context)
    TRY(fill_latest_locations(db, m, where, *groups));
  // Offset 0 means the first page is always the one returned.
  auto events = query_events(db, "WHERE " + where, {}, limit, 0);
  TRY(events);
  return GameplayDrilldown{m.id,
                           m.title,
                           m.description,
                           totals->first,
                           totals->second,
                           std::move(groups.value()),
                           std::move(events.value())};
}

// The group expression is compared with ?1 bound to `key`, so any text, quotes included, is
// treated as a value. A key that names no group yields zero totals and no events rather than an
// error.
Result<GameplayDrilldown> metric_group_events(Connection& db, const Metric& m,
                                              std::optional<std::int64_t> session_id,
                                              const std::string& key, std::uint32_t limit) {
  const std::string where = where_text(m, session_id) + " AND " + m.group + " = ?1";
  const SqlParams params{key};
  auto totals = read_totals(
      db, "SELECT COUNT(*), COALESCE(SUM(amount), 0) FROM game_events WHERE " + where, params);
  TRY(totals);
  auto events = query_events(db, "WHERE " + where, params, limit, 0);
  TRY(events);
  // The reply is titled with the key itself.
  return GameplayDrilldown{m.id,
                           key,
                           "Matching captured events for the selected activity, newest first.",
                           totals->first,
                           totals->second,
                           {},
                           std::move(events.value())};
}

// The scope is a typed integer printed as digits. A scope that names no session gives a count of 0
// and an empty list.
Result<GameplayDrilldown> session_list(Connection& db, const Metric& m,
                                       std::optional<std::int64_t> session_id) {
  const std::string where = session_id ? "WHERE id = " + std::to_string(*session_id) : "";
  auto count = query_session_count(db, "SELECT COUNT(*) FROM game_sessions " + where);
  TRY(count);
  // Columns line up with map_session_group_row: the id as text is the key; the channel plus " ·
  // build" is the label, with the build part dropped when it is NULL or empty; started_at is the
  // context, event_count the count, a constant 0.0 the amount and ended_at the last-seen time. At
  // most 250 sessions are listed, latest start first.
  auto stmt = db.prepare(
      "SELECT CAST(id AS TEXT), channel || CASE WHEN build IS NULL OR build = '' THEN '' ELSE "
      "' \u00B7 ' || build END,\nstarted_at, event_count, 0.0, ended_at\nFROM game_sessions " +
      where + " ORDER BY started_at DESC LIMIT 250");
  TRY(stmt);
  auto groups = collect_session_group_rows(*stmt);
  TRY(groups);
  // Sessions carry no amounts, so the total amount is 0.0, and no events are listed.
  return GameplayDrilldown{m.id, m.title, m.description, *count, 0.0, std::move(groups.value()),
                           {}};
}

Result<GameplayDrilldown> session_activity(Connection& db, std::optional<std::int64_t> session_id,
                                           const std::string& key, std::uint32_t limit) {
  // The key's form is checked before the scope, so "12a" within scope 7 reports an invalid
  // selection, not an out-of-scope one.
  const auto id = parse_session_key(key);
  if (!id) return Error{invalid_session_selection()};
  // Parsed values are compared, not texts, so "+12" within scope 12 passes.
  if (session_id && *session_id != *id) return Error{kSessionOutsideScope};
  const SqlParams params{*id};
  // A well-formed id that matches no session gives zero totals and no events, not an error.
  auto totals = query_session_totals(db, params);
  TRY(totals);
  auto events = query_events(db, "WHERE session_id = ?1", params, limit, 0);
  TRY(events);
  return GameplayDrilldown{"sessions",
                           "Session activity",
                           "Every captured event from the selected session, newest first.",
                           totals->first,
                           totals->second,
                           {},
                           std::move(events.value())};
}

}  // namespace

std::string invalid_session_selection() { return "Invalid session activity selection."; }

Result<std::pair<std::uint64_t, double>> query_session_totals(Connection& db,
                                                              const SqlParams& params) {
  return read_totals(
      db, "SELECT COUNT(*), COALESCE(SUM(amount), 0) FROM game_events WHERE session_id = ?1",
      params);
}

Result<std::uint64_t> query_session_count(Connection& db, std::string_view sql) {
  return query_matching_count(db, sql, {});
}

// The label repeats the key. optional_text leaves context and last_seen empty when their columns
// are NULL.
Result<DetailGroup> map_metric_group_row(const Statement& stmt) {
  RowReader r(stmt);
  DetailGroup g;
  g.key = r.text(0);
  g.label = g.key;
  g.context = r.optional_text(1);
  g.count = r.count(2);
  g.amount = r.real(3);
  g.last_seen = r.optional_text(4);
  TRY(r);
  return g;
}

Result<DetailGroup> map_session_group_row(const Statement& stmt) {
  RowReader r(stmt);
  DetailGroup g;
  g.key = r.text(0);
  g.label = r.text(1);
  g.context = r.optional_text(2);
  g.count = r.count(3);
  g.amount = r.real(4);
  g.last_seen = r.optional_text(5);
  TRY(r);
  return g;
}

Result<std::vector<DetailGroup>> collect_metric_group_rows(Statement& stmt) {
  return collect_rows(stmt, map_metric_group_row);
}

Result<std::vector<DetailGroup>> collect_session_group_rows(Statement& stmt) {
  return collect_rows(stmt, map_session_group_row);
}

// The connection is opened before the metric is looked up, so a database that cannot be opened
// reports the library's open error even for an unknown metric.
Result<GameplayDrilldown> query_drilldown(const GameplayState& state, const std::string& metric,
                                          std::optional<std::int64_t> session_id,
                                          const std::optional<std::string>& group_key,
                                          std::uint32_t limit) {
  auto db = open_connection(state.db_path);  // an open failure is reported before the metric
  TRY(db);
  const Metric* m = find_metric(metric);
  if (!m) return Error{kUnknownMetric};
  // Only "sessions" has no base.
  if (!m->base)
    return group_key ? session_activity(*db, session_id, *group_key, limit)
                     : session_list(*db, *m, session_id);
  return group_key ? metric_group_events(*db, *m, session_id, *group_key, limit)
                   : metric_groups(*db, *m, session_id, limit);
}

// event_page_limit turns an absent limit into 100 and holds other values to 1..500, so 0 becomes 1
// and 9999 becomes 500.
Result<GameplayDrilldown> run_drilldown_query(const GameplayState& state, const std::string& metric,
                                              std::optional<std::int64_t> session_id,
                                              const std::optional<std::string>& group_key,
                                              std::optional<std::uint32_t> limit) {
  return query_drilldown(state, metric, session_id, group_key, event_page_limit(limit));
}

}  // namespace keldra

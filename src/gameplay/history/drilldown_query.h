#pragma once
// The drill-down behind get_gameplay_drilldown: the records behind one number
// of the summary, grouped, or the events of one group or one session.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "gameplay/capture/gameplay_state.h"
#include "gameplay/history/event_query.h"
#include "gameplay/history/records.h"
#include "gameplay/store/sqlite.h"

namespace keldra {

inline constexpr const char* kUnknownMetric = "Unknown gameplay detail metric.";
inline constexpr const char* kSessionOutsideScope =
    "The selected session is outside the current scope.";

// The error text of a session key that is not a signed 64-bit decimal.
std::string invalid_session_selection();

// COUNT(*) and COALESCE(SUM(amount), 0) of one session's events; `params`
// holds the session id for ?1.
Result<std::pair<std::uint64_t, double>> query_session_totals(Connection& db,
                                                              const SqlParams& params);

// Column 0 of the single row of `sql`, which takes no parameters, as a count.
Result<std::uint64_t> query_session_count(Connection& db, std::string_view sql);

// Row readers of the groups statement (group value, context, count, amount,
// latest time) and of the session groups statement (id text, label, start,
// event count, 0.0, end). The collectors read all rows; the first unreadable
// row fails the list.
Result<DetailGroup> map_metric_group_row(const Statement& stmt);
Result<DetailGroup> map_session_group_row(const Statement& stmt);
Result<std::vector<DetailGroup>> collect_metric_group_rows(Statement& stmt);
Result<std::vector<DetailGroup>> collect_session_group_rows(Statement& stmt);

// One drill-down on its own connection. Without a group key: the metric's
// groups (at most 100, most recently active first) and its newest events, or
// for "sessions" the newest 250 sessions. With a key: that group's events,
// or for "sessions" the events of the session whose id the key is. Fails
// with kUnknownMetric, invalid_session_selection(), kSessionOutsideScope or a
// database error's text, checked in that order after opening the database.
Result<GameplayDrilldown> query_drilldown(const GameplayState& state, const std::string& metric,
                                          std::optional<std::int64_t> session_id,
                                          const std::optional<std::string>& group_key,
                                          std::uint32_t limit);

// The command's argument rule (limit 100 by default, held to 1..500), then
// query_drilldown.
Result<GameplayDrilldown> run_drilldown_query(const GameplayState& state, const std::string& metric,
                                              std::optional<std::int64_t> session_id,
                                              const std::optional<std::string>& group_key,
                                              std::optional<std::uint32_t> limit);

}  // namespace keldra

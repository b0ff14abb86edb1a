// The history queries keep using the indexes made for them. SQLite takes a
// partial index only when the query repeats its WHERE text, so a condition
// written in another order silently turns into a scan; this table catches it.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gameplay/history/drilldown_query.h"
#include "gameplay/history/history_expect_test_util.h"
#include "gameplay/history/snapshot_query.h"
#include "gameplay/store/search_index.h"

namespace keldra {
namespace {

using testing::HistoryFixture;

// Every statement that any connection of this process steps, while recording.
struct StatementLog {
  static inline std::vector<std::string>* texts = nullptr;

  static int on_trace(unsigned, void*, void* stmt, void*) {
    if (texts) texts->push_back(sqlite3_sql(static_cast<sqlite3_stmt*>(stmt)));
    return 0;
  }
  static int on_open(sqlite3* db, const char**, const void*) {
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, on_trace, nullptr);
    return SQLITE_OK;
  }
  StatementLog() {
    texts = &recorded;
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(on_open));
  }
  ~StatementLog() {
    texts = nullptr;
    sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(on_open));
  }
  std::vector<std::string> recorded;
};

// The EXPLAIN QUERY PLAN lines of `sql`, one text.
std::string plan_of(Connection& db, const std::string& sql) {
  auto stmt = db.prepare("EXPLAIN QUERY PLAN " + sql);
  if (!stmt) return "prepare failed: " + stmt.error();
  std::string plan;
  for (auto row = stmt->step(); row && *row; row = stmt->step()) plan += stmt->text(3) + "\n";
  return plan;
}

struct PlanCase {
  const char* what;
  std::function<bool(const GameplayState&)> run;
  // Each must be named by the plan of some statement the call ran.
  std::vector<const char*> indexes;
  // None may stand in the plan of any of them.
  std::vector<const char*> never = {};
  // Run first, unrecorded.
  std::function<void()> prepare = {};
};

std::function<bool(const GameplayState&)> snapshot(std::optional<std::int64_t> session) {
  return [=](const GameplayState& s) {
    return query_snapshot(s, session, std::nullopt, std::nullopt, 0, 100).ok();
  };
}

std::function<bool(const GameplayState&)> drilldown(const char* metric,
                                                    std::optional<std::int64_t> session,
                                                    std::optional<std::string> key = std::nullopt) {
  return [=](const GameplayState& s) { return query_drilldown(s, metric, session, key, 100).ok(); };
}

// A rare search: its page reads the index's candidates, and the events newer
// than the index, by id; never the time index over every event.
std::function<bool(const GameplayState&)> searched(HistoryFixture& h, bool with_newer) {
  return [&h, with_newer](const GameplayState& s) {
    for (Result<bool> more = true; more && *more;) more = fill_search_index(h.db());
    if (with_newer) h.add_event(testing::FixtureEvent{});
    auto reach = search_index_reach(h.db());
    if (!reach || !*reach || (*reach)->newer_from.has_value() != with_newer) return false;
    auto snap = query_snapshot(s, std::nullopt, std::nullopt, std::string("Rifle"), 0, 100);
    return snap.ok() && !snap->events.empty();
  };
}

// The index made anew, as after an upgrade, and its first batch: the older
// half of the events is in it, the newer half still to be filled.
void rebuild_half(HistoryFixture& h) {
  h.exec("DROP TRIGGER game_events_search_delete; DROP TRIGGER game_events_search_update; "
         "DROP TABLE game_events_search; DROP TABLE game_events_search_state;");
  ASSERT_TRUE(run_schema(h.db()).ok());
  const std::uint32_t half = static_cast<std::uint32_t>(h.events.size() / 2);
  ASSERT_TRUE(fill_search_index(h.db(), {half, std::chrono::hours(1)}).value());
}

// A search while the index is rebuilt, its page and its count: the index for
// the part it holds, the rest by its id range.
std::function<bool(const GameplayState&)> searched_in_rebuild(HistoryFixture& h,
                                                              std::string text) {
  return [&h, text](const GameplayState& s) {
    auto reach = search_index_reach(h.db());
    if (!reach || !*reach || !(*reach)->unfilled) return false;
    auto snap = query_snapshot(s, std::nullopt, std::nullopt, text, 0, 100);
    return snap.ok() && !snap->events.empty();
  };
}

TEST(QueryPlanTest, EachQueryUsesItsIndexAndNoneScansTheEvents) {
  HistoryFixture h;
  testing::fill_sample_history(h);
  const char* kIndexCandidates = "game_events_search VIRTUAL TABLE";
  const char* kEveryEventInTime = "SCAN game_events USING INDEX idx_game_events_time";
  const char* kUnfilledPart = "SEARCH game_events USING INTEGER PRIMARY KEY (rowid>? AND rowid<?)";
  const std::vector<PlanCase> cases = {
      {"a rare search", searched(h, false), {kIndexCandidates}, {kEveryEventInTime}},
      {"a rare search with events newer than the index", searched(h, true), {kIndexCandidates},
       {kEveryEventInTime}},
      {"a rare search while the index is rebuilt", searched_in_rebuild(h, "Rifle"),
       {kIndexCandidates, kUnfilledPart}, {kEveryEventInTime}, [&h] { rebuild_half(h); }},
      {"a search the index answers exactly while it is rebuilt", searched_in_rebuild(h, "Rif"),
       {kIndexCandidates, kUnfilledPart}, {kEveryEventInTime}},
      {"summary of all sessions", snapshot(std::nullopt),
       {"idx_game_events_type_detail", "idx_game_events_disconnects", "idx_game_events_category",
        "idx_game_events_location_detail", "idx_game_events_time"}},
      {"summary of one session", snapshot(1), {"idx_game_events_session_time"}},
      {"purchases", drilldown("purchases", std::nullopt), {"idx_game_events_type_detail"}},
      {"credits spent", drilldown("creditsSpent", std::nullopt), {"idx_game_events_type_detail"}},
      {"credits earned", drilldown("creditsEarned", std::nullopt), {"idx_game_events_type_detail"}},
      {"missions completed", drilldown("missionsCompleted", std::nullopt),
       {"idx_game_events_type_detail"}},
      {"cargo actions", drilldown("cargoActions", std::nullopt), {"idx_game_events_category_detail"}},
      {"gameplay events", drilldown("gameplayEvents", std::nullopt), {"idx_game_events_gameplay"}},
      {"gameplay events of a session", drilldown("gameplayEvents", 1),
       {"idx_game_events_session_time"}},
      {"one gameplay category", drilldown("gameplayEvents", std::nullopt, "Cargo"),
       {"idx_game_events_gameplay"}},
      {"locations", drilldown("locationsVisited", std::nullopt), {"idx_game_events_location_detail"}},
      {"sessions", drilldown("sessions", std::nullopt), {"idx_game_sessions_started"}},
      {"one session's activity", drilldown("sessions", std::nullopt, "1"),
       {"idx_game_events_session_time"}},
  };
  for (const PlanCase& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.prepare) c.prepare();
    std::vector<std::string> statements;
    {
      StatementLog log;
      ASSERT_TRUE(c.run(h.state()));
      statements = std::move(log.recorded);
    }
    std::string plans;
    for (const std::string& sql : statements) {
      const std::string plan = plan_of(h.db(), sql);
      EXPECT_EQ(plan.find("SCAN game_events\n"), std::string::npos) << sql << "\n" << plan;
      for (const char* never : c.never)
        EXPECT_EQ(plan.find(never), std::string::npos) << sql << "\n" << plan;
      plans += plan;
    }
    for (const char* index : c.indexes) {
      const bool named = plans.find(std::string(index) + " ") != std::string::npos ||
                         plans.find(std::string(index) + "\n") != std::string::npos;
      EXPECT_TRUE(named) << index << "\n" << plans;
    }
  }
}

}  // namespace
}  // namespace keldra

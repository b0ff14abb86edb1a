/*
 * Checks the snapshot queries against the fixture's own rows. Each test fills a HistoryFixture,
 * calls run_snapshot_query through the state the fixture exposes, and compares the result with
 * figures rebuilt in C++ from the same fixture events. The helpers below recompute the summary,
 * the category breakdown and the session list that way. The cases cover each scope, the limit and
 * offset rules, the category and search arguments, parameter binding, an empty database, an open
 * write transaction beside the read, and failures that end the whole snapshot.
 */
#include "gameplay/history/snapshot_query.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "gameplay/history/history_expect_test_util.h"

namespace keldra {
namespace {

using testing::FixtureEvent;
using testing::HistoryFixture;
using Scope = std::optional<std::int64_t>;

// Rebuilds the summary from the fixture events by a plain loop. total_sessions is 1 whenever a
// scope is given, even for a session with no row, so scopes 999 and -5 still expect 1.
GameplaySummary expected_summary(const HistoryFixture& h, std::optional<std::int64_t> scope) {
  GameplaySummary s;
  s.total_sessions = scope ? 1 : h.sessions.size();
  std::set<std::string> locations;
  for (const FixtureEvent& e : h.events) {
    if (scope && e.session_id != *scope) continue;
    ++s.total_events;
    s.gameplay_events += testing::is_gameplay(e);
    // Earnings and purchases without an amount still count as events but add nothing to the credit
    // totals.
    if (testing::is_earning(e) && e.amount) s.credits_earned += *e.amount;
    if (testing::is_purchase(e) && e.amount) s.credits_spent += *e.amount;
    s.missions_completed += e.event_type == "mission_completed";
    s.purchases += testing::is_purchase(e);
    s.cargo_actions += e.category == "Cargo";
    if (testing::has_location(e)) locations.insert(*e.location);
    // A bool is added, so an event whose type and summary both match counts as one disconnect, not
    // two.
    s.disconnects += testing::contains_ascii_nocase(e.event_type, "disconnect") ||
                     testing::contains_ascii_nocase(e.summary, "Connection lost");
  }
  // Distinct locations only: two events at the same location count once, because the set drops the
  // repeat.
  s.locations_visited = locations.size();
  return s;
}

void expect_summary(const GameplaySummary& got, const GameplaySummary& want) {
  EXPECT_EQ(got.total_sessions, want.total_sessions);
  EXPECT_EQ(got.total_events, want.total_events);
  EXPECT_EQ(got.gameplay_events, want.gameplay_events);
  // Credit totals are sums of doubles, so they go through same_double and not EXPECT_EQ, which
  // would need bit-for-bit equality.
  EXPECT_TRUE(testing::same_double(got.credits_earned, want.credits_earned));
  EXPECT_TRUE(testing::same_double(got.credits_spent, want.credits_spent));
  EXPECT_EQ(got.missions_completed, want.missions_completed);
  EXPECT_EQ(got.purchases, want.purchases);
  EXPECT_EQ(got.cargo_actions, want.cargo_actions);
  EXPECT_EQ(got.locations_visited, want.locations_visited);
  EXPECT_EQ(got.disconnects, want.disconnects);
}

// Counts by category, in an order of non-increasing count.
void expect_category_counts(const std::vector<CategoryCount>& got, const HistoryFixture& h,
                            std::optional<std::int64_t> scope) {
  // Expected counts per category, taken from the fixture rows in the scope.
  std::map<std::string, std::uint64_t> want;
  for (const FixtureEvent& e : h.events)
    if (!scope || e.session_id == *scope) ++want[e.category];
  std::map<std::string, std::uint64_t> seen;
  for (std::size_t i = 0; i < got.size(); ++i) {
    // A category that appears twice in got would overwrite its entry here, so the size check below
    // is what catches such a repeat.
    seen[got[i].category] = got[i].count;
    if (i > 0) {
      EXPECT_GE(got[i - 1].count, got[i].count) << got[i].category;
    }
  }
  EXPECT_EQ(got.size(), want.size());
  EXPECT_EQ(seen, want);
}

// The expected session list is sorted by started_at, newest first, and holds at most 250 sessions.
std::vector<std::int64_t> newest_session_ids(const HistoryFixture& h) {
  auto sessions = h.sessions;
  std::sort(sessions.begin(), sessions.end(),
            [](const auto& a, const auto& b) { return a.started_at > b.started_at; });
  std::vector<std::int64_t> out;
  for (std::size_t i = 0; i < sessions.size() && i < 250; ++i) out.push_back(sessions[i].id);
  return out;
}

// Runs every scope with the default arguments: all sessions, sessions that have events, session 4
// with none, and ids that do not exist.
TEST(SnapshotQueryTest, EveryFigureMatchesTheRowsInEachScope) {
  HistoryFixture h;
  testing::fill_sample_history(h);
  // Sets the tracker fields that the snapshot's status must carry through, checked below.
  h.tracker->update([](TrackerFields& f) { f.indexed_sessions = 4, f.current_session_id = 2; });

  // 4 has no events, 999 and -5 do not exist
  for (Scope scope : {Scope(), Scope(1), Scope(2), Scope(3), Scope(4), Scope(999), Scope(-5)}) {
    SCOPED_TRACE(scope ? std::to_string(*scope) : "all sessions");
    auto snap = run_snapshot_query(h.state(), scope, std::nullopt, std::nullopt, std::nullopt,
                                   std::nullopt);
    ASSERT_OK(snap);
    expect_summary(snap->summary, expected_summary(h, scope));
    expect_category_counts(snap->category_counts, h, scope);

    // The session list stays the newest sessions across all scopes, even when a scope is given.
    std::vector<GameSession>& sessions = snap->sessions;  // never scoped
    std::vector<std::int64_t> session_ids;
    for (const GameSession& s : sessions) session_ids.push_back(s.id);
    EXPECT_EQ(session_ids, newest_session_ids(h));

    auto in_scope = testing::newest_first(testing::matching(
        h.events, [&](const FixtureEvent& e) { return !scope || e.session_id == *scope; }));
    EXPECT_EQ(snap->total_matching_events, in_scope.size());
    // With no limit or offset, the page is the first 100 matching events, newest first.
    EXPECT_EQ(testing::ids(snap->events), testing::ids(in_scope, 0, 100));
    EXPECT_EQ(snap->status.indexed_sessions, 4u);
    EXPECT_EQ(snap->status.current_session_id, 2);
    EXPECT_FALSE(snap->fetched_at.empty());
  }
}

TEST(SnapshotQueryTest, RowsMapOntoRecords) {
  HistoryFixture h;
  testing::fill_sample_history(h);
  auto snap =
      run_snapshot_query(h.state(), 2, std::string("Social"), std::nullopt, std::nullopt, 1);
  ASSERT_OK(snap);
  ASSERT_EQ(snap->events.size(), 1u);
  const GameEvent& e = snap->events[0];
  EXPECT_EQ(e.event_type, "Party Invite");
  EXPECT_EQ(e.details.dump(), "{}");  // stored as [1,2]
  EXPECT_FALSE(e.amount);
  EXPECT_FALSE(e.location);

  snap = run_snapshot_query(h.state(), 2, std::string("Commerce"), std::nullopt, std::nullopt, 500);
  ASSERT_OK(snap);
  const GameEvent& sale = snap->events[0];
  EXPECT_EQ(sale.session_id, 2);
  EXPECT_EQ(sale.occurred_at, "2025-07-02T09:11:00.000Z");
  EXPECT_EQ(sale.event_type, "commodity_sale");
  EXPECT_EQ(sale.item, "Laranite");
  EXPECT_EQ(sale.amount, 12000.75);
  EXPECT_EQ(sale.quantity, 96);
  const GameEvent& pen = snap->events[1];
  // An infinite amount comes back as infinity and is not dropped as a missing value.
  EXPECT_TRUE(pen.amount && std::isinf(*pen.amount));
  EXPECT_EQ(pen.location, "New Babbage");

  const GameSession& open = snap->sessions[1];  // session 2
  EXPECT_EQ(open.id, 2);
  EXPECT_EQ(open.channel, "PTU");
  EXPECT_EQ(open.build, "9873572");
  EXPECT_FALSE(open.ended_at);
  EXPECT_EQ(open.event_count, 7u);
  EXPECT_FALSE(open.imported);
  // An imported value of 2 reads as true, so any nonzero stored value counts as imported.
  EXPECT_TRUE(snap->sessions[3].imported);  // session 3 stores 2
}

TEST(SnapshotQueryTest, LimitAndOffsetRules) {
  HistoryFixture h;
  h.add_session(testing::session_at(1, "2025-07-01T10:00:00.000Z"));
  h.exec("BEGIN");
  // 520 events is more than the 500 cap, so both the cap and an offset past the end can be
  // reached. Each ten events in a row share one timestamp, so the page must break ties the same
  // way testing::newest_first does.
  for (int i = 0; i < 520; ++i) {
    FixtureEvent e;
    e.occurred_at = "2025-07-01T10:" + std::to_string(10 + i / 10) + ":00.000Z";  // ties by ten
    h.add_event(e);
  }
  h.exec("COMMIT");
  const auto all = testing::newest_first(h.events);

  struct Case {
    std::optional<std::uint32_t> limit, offset;
    std::size_t want_limit, want_offset;
  };
  // Each case gives the raw arguments and the window they must turn into. A limit of 0 is raised
  // to 1, any limit above 500 becomes 500, and no arguments give 100 from offset 0. For the
  // largest offset the expected start is 520, because the slice from there on is already empty.
  const Case cases[] = {
      {std::nullopt, std::nullopt, 100, 0},
      {0, std::nullopt, 1, 0},
      {1, 5, 1, 5},
      {500, 0, 500, 0},
      {501, 0, 500, 0},
      {4'000'000'000u, 10, 500, 10},
      {250, 400, 250, 400},
      {100, 520, 100, 520},
      {100, 4'294'967'295u, 100, 520},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.limit.value_or(12345)) + " / " +
                 std::to_string(c.offset.value_or(12345)));
    auto snap =
        run_snapshot_query(h.state(), std::nullopt, std::nullopt, std::nullopt, c.offset, c.limit);
    ASSERT_OK(snap);
    // The total counts every matching event, whatever the window.
    EXPECT_EQ(snap->total_matching_events, 520u);
    EXPECT_EQ(testing::ids(snap->events), testing::ids(all, c.want_offset, c.want_limit));
  }
}

TEST(SnapshotQueryTest, CategoryAndSearchArguments) {
  HistoryFixture h;
  testing::fill_sample_history(h);
  using Opt = std::optional<std::string>;
  struct Case {
    Opt category, search;
    std::optional<std::string> want_category;  // exact category condition
    std::optional<std::string> want_pattern;   // LIKE pattern over the seven columns
  };
  // Each case gives the arguments and the filter they should become. Category is compared exactly,
  // with no case folding and no trimming. A blank search, Unicode blanks included, means no
  // search. Any other search is trimmed and wrapped in "%...%", and the user's "%" and "_" keep
  // their wildcard meaning.
  const Case cases[] = {
      {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"all", std::nullopt, std::nullopt, std::nullopt},
      {"All", std::nullopt, "All", std::nullopt},    // matches no stored category
      {"all ", std::nullopt, "all ", std::nullopt},  // passes on untrimmed
      {"Cargo", std::nullopt, "Cargo", std::nullopt},
      {"cargo", std::nullopt, "cargo", std::nullopt},
      {std::nullopt, "", std::nullopt, std::nullopt},
      {std::nullopt, " \t ", std::nullopt, std::nullopt},
      {std::nullopt, "\xE3\x80\x80\xC2\xA0", std::nullopt, std::nullopt},  // Unicode blanks
      {std::nullopt, "  fuel  ", std::nullopt, "%fuel%"},
      {std::nullopt, "FUEL", std::nullopt, "%FUEL%"},
      {std::nullopt, "%", std::nullopt, "%%%"},  // every event
      {std::nullopt, "_", std::nullopt, "%_%"},  // any character
      {std::nullopt, "50%", std::nullopt, "%50%%"},
      {std::nullopt, "l_ft", std::nullopt, "%l_ft%"},  // "Client left" via the wildcard
      {std::nullopt, "fuel_d", std::nullopt, "%fuel_d%"},
      {std::nullopt, "medical pen", std::nullopt, "%medical pen%"},
      {std::nullopt, "New Babbage", std::nullopt, "%New Babbage%"},  // location column
      {std::nullopt, "o-9", std::nullopt, "%o-9%"},                  // objective id: not searched
      {"Commerce", "pen", "Commerce", "%pen%"},
      {"Other", "%", "Other", "%%%"},
  };
  // Each case runs both without a scope and in session 1, so the scope's condition and the others
  // are combined.
  for (Scope scope : {Scope(), Scope(1)}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.category.value_or("<none>") + " | " + c.search.value_or("<none>"));
      auto snap = run_snapshot_query(h.state(), scope, c.category, c.search, std::nullopt, 500);
      ASSERT_OK(snap);
      // A model of the filter: scope, then the exact category, then the LIKE pattern tried on the
      // seven searched columns. objective_id is not among them, so the "o-9" case expects no match
      // through that column.
      auto want = testing::newest_first(testing::matching(h.events, [&](const FixtureEvent& e) {
        if (scope && e.session_id != *scope) return false;
        if (c.want_category && e.category != *c.want_category) return false;
        if (!c.want_pattern) return true;
        const std::string& p = *c.want_pattern;
        auto opt_like = [&](const std::optional<std::string>& v) {
          return v && testing::like(p, *v);
        };
        return testing::like(p, e.title) || testing::like(p, e.summary) ||
               testing::like(p, e.event_type) || opt_like(e.item) || opt_like(e.location) ||
               testing::like(p, e.details_json) || testing::like(p, e.raw_sanitized);
      }));
      EXPECT_EQ(snap->total_matching_events, want.size());
      EXPECT_EQ(testing::ids(snap->events), testing::ids(want, 0, 500));
      // the summary and the breakdown ignore category and search
      expect_summary(snap->summary, expected_summary(h, scope));
      expect_category_counts(snap->category_counts, h, scope);
    }
  }
}

// The session id, category and search must all reach SQL as bound values, never as text inside the
// clause.
TEST(SnapshotQueryTest, EventFilterBindsTextsAsParameters) {
  const std::string quote = "x' OR 1=1 --";
  // The search "  a%b  " is trimmed to "a%b" and wrapped, giving "%a%b%" for each of the seven
  // LIKE placeholders.
  EventFilter f = event_filter(7, quote, EventSearch("  a%b  "));
  EXPECT_EQ(f.clause.rfind("WHERE session_id = ? AND category = ? AND (title LIKE ?", 0), 0u)
      << f.clause;
  EXPECT_EQ(f.clause.find(quote), std::string::npos);
  // Nine values: the session id, the category, then one pattern for each of the seven columns.
  ASSERT_EQ(f.params.size(), 9u);
  EXPECT_EQ(std::get<std::int64_t>(f.params[0]), 7);
  EXPECT_EQ(std::get<std::string>(f.params[1]), quote);
  for (std::size_t i = 2; i < 9; ++i) EXPECT_EQ(std::get<std::string>(f.params[i]), "%a%b%");
  // With no condition at all the clause is empty, with no bare "WHERE".
  EXPECT_EQ(event_filter(std::nullopt, std::nullopt, std::nullopt).clause, "");
}

// On a database with no rows, a search still gives an answer: empty lists and zero counts.
TEST(SnapshotQueryTest, EmptyDatabase) {
  HistoryFixture h;
  for (Scope scope : {Scope(), Scope(3)}) {
    auto snap = run_snapshot_query(h.state(), scope, std::nullopt, std::string("x"), std::nullopt,
                                   std::nullopt);
    ASSERT_OK(snap);
    expect_summary(snap->summary, expected_summary(h, scope));
    EXPECT_EQ(snap->summary.total_sessions, scope ? 1u : 0u);
    EXPECT_TRUE(snap->category_counts.empty());
    EXPECT_TRUE(snap->sessions.empty());
    EXPECT_TRUE(snap->events.empty());
    EXPECT_EQ(snap->total_matching_events, 0u);
  }
}

// A second connection holds an uncommitted insert while the snapshot is read. With the schema's
// WAL journal the reader is not blocked, and it must see only the committed rows.
TEST(SnapshotQueryTest, AnswersTheCommittedStateBesideAnOpenWriteTransaction) {
  HistoryFixture h;
  testing::fill_sample_history(h);
  auto writer = open_connection(h.db_path());
  ASSERT_TRUE(writer.ok());
  ASSERT_TRUE(writer->exec("BEGIN IMMEDIATE").ok());
  ASSERT_TRUE(writer
                  ->exec("INSERT INTO game_events (session_id, occurred_at, severity, category, "
                         "event_type, title, summary, details_json, raw_sanitized, amount) "
                         "VALUES (1, '2099-01-01T00:00:00Z', 'Notice', 'Cargo', 'item_sale', "
                         "'t', 's', '{}', 'r', 1.0)")
                  .ok());
  auto snap = run_snapshot_query(h.state(), std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                 std::nullopt);
  ASSERT_OK(snap);
  expect_summary(snap->summary, expected_summary(h, std::nullopt));
  expect_category_counts(snap->category_counts, h, std::nullopt);
  EXPECT_EQ(snap->total_matching_events, h.events.size());
  // The newest event is still a fixture event, not the uncommitted one inserted by the writer.
  EXPECT_EQ(snap->events[0].id, testing::newest_first(h.events)[0].id);
  ASSERT_TRUE(writer->exec("ROLLBACK").ok());
}

TEST(SnapshotQueryTest, FailsWholeWithTheDatabaseText) {
  HistoryFixture h;
  testing::fill_sample_history(h);
  // A text value in a REAL column makes the whole snapshot fail with the row reader's message.
  h.exec("UPDATE game_events SET amount = 'lots' WHERE id = 2");  // text in an amount
  auto snap = run_snapshot_query(h.state(), std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                 std::nullopt);
  ASSERT_FALSE(snap.ok());
  EXPECT_EQ(snap.error(), "Column 10 (amount) holds text, expected a number.");

  // amount is restored, so the next failure comes from the session list. Scope 1 still reads
  // session 3 there, because that list is never scoped.
  h.exec("UPDATE game_events SET amount = NULL WHERE id = 2");
  h.exec("UPDATE game_sessions SET event_count = -1 WHERE id = 3");
  snap = run_snapshot_query(h.state(), 1, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
  ASSERT_FALSE(snap.ok());
  EXPECT_EQ(snap.error(), "Column 5 (event_count) holds -1, out of range for a count.");

  const testing::TempDir dir;
  // An empty database file with no schema fails with SQLite's own error text.
  GameplayState bare{dir.path() / "bare.sqlite3", h.tracker};  // a file without the schema
  snap = run_snapshot_query(bare, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                            std::nullopt);
  ASSERT_FALSE(snap.ok());
  EXPECT_EQ(snap.error(), "no such table: game_events");
}

}  // namespace
}  // namespace keldra

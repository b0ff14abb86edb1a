/*
 * Checks query_drilldown, called through run_drilldown_query, against a model written separately
 * in C++. metric_rules restates each event metric as a predicate, a key function and a context
 * kind; expected_groups rebuilds the groups from the fixture's in-memory events; expect_groups
 * then compares field by field. Each test fills its own HistoryFixture, whose database rows and
 * h.events list hold the same events. The scopes used are all sessions, sessions 1 and 2, and
 * session 999, which has no rows. Further tests pin the 100-group cap and the limit rule, the
 * session list and one session's activity, the accepted session key forms and the order in which
 * errors are reported.
 */
#include "gameplay/history/drilldown_query.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include "gameplay/history/history_expect_test_util.h"

namespace keldra {
namespace {

using testing::FixtureEvent;
using testing::HistoryFixture;
using Scope = std::optional<std::int64_t>;

// One event metric as the page understands it: which events count, what a
// group is keyed by, and what its context line shows.
struct MetricRule {
  std::string id;
  // Which fixture events the metric counts; stands for the catalogue's base condition.
  testing::EventTest counts;
  // The group key of a counted event; stands for the catalogue's group expression.
  std::function<std::string(const FixtureEvent&)> key;
  // How a group's context is expected to look: the latest location (what fill_latest_locations
  // picks), MAX(title), the literal NULL, or the distinct categories concatenated.
  enum { kLatestLocation, kGreatestTitle, kNone, kCategories } context;
};

// Index 0 must stay "purchases", because HundredGroupCapAndLimitRule takes its rule by position.
// "sessions" is left out: it has no event rule and has tests of its own.
std::vector<MetricRule> metric_rules() {
  using testing::is_earning;
  using testing::is_purchase;
  // Matches COALESCE(item, event_type): an event without an item is grouped by its type, as
  // "commodity_purchase" is in the sample.
  auto item_or_type = [](const FixtureEvent& e) { return e.item.value_or(e.event_type); };
  return {
      {"purchases", is_purchase, item_or_type, MetricRule::kLatestLocation},
      {"creditsSpent", [](const FixtureEvent& e) { return is_purchase(e) && e.amount.has_value(); },
       item_or_type, MetricRule::kLatestLocation},
      {"cargoActions", [](const FixtureEvent& e) { return e.category == "Cargo"; },
       [](const FixtureEvent& e) { return e.event_type; }, MetricRule::kLatestLocation},
      {"creditsEarned", [](const FixtureEvent& e) { return is_earning(e) && e.amount.has_value(); },
       [](const FixtureEvent& e) { return e.mission_id.value_or(e.item.value_or(e.title)); },
       MetricRule::kGreatestTitle},
      {"gameplayEvents", testing::is_gameplay, [](const FixtureEvent& e) { return e.category; },
       MetricRule::kNone},
      {"locationsVisited", testing::has_location, [](const FixtureEvent& e) { return *e.location; },
       MetricRule::kCategories},
      {"missionsCompleted",
       [](const FixtureEvent& e) { return e.event_type == "mission_completed"; },
       [](const FixtureEvent& e) { return e.mission_id.value_or(e.title); },
       MetricRule::kGreatestTitle},
  };
}

// The categories of a location group, in any order.
std::set<std::string> split_commas(const std::string& text) {
  // GROUP_CONCAT(DISTINCT) gives no fixed order, so location contexts are compared as sets of
  // their comma-separated parts.
  std::set<std::string> parts;
  std::stringstream in(text);
  for (std::string part; std::getline(in, part, ',');) parts.insert(part);
  return parts;
}

std::vector<DetailGroup> expected_groups(const MetricRule& rule,
                                         const std::vector<FixtureEvent>& counted) {
  // The std::map order is thrown away by the sort below.
  std::map<std::string, std::vector<FixtureEvent>> by_key;
  for (const FixtureEvent& e : counted) by_key[rule.key(e)].push_back(e);
  std::vector<DetailGroup> groups;
  for (auto& [key, events] : by_key) {
    DetailGroup g;
    g.key = g.label = key;
    g.count = events.size();
    g.amount = testing::amount_sum(events);
    // Newest first, as the SQL orders them, so the first event gives MAX(occurred_at) and the
    // first located event is the one fill_latest_locations keeps.
    const auto newest = testing::newest_first(events);
    g.last_seen = newest.front().occurred_at;
    if (rule.context == MetricRule::kLatestLocation) {
      for (const FixtureEvent& e : newest)
        if (testing::has_location(e)) {
          g.context = e.location;
          break;
        }
    } else if (rule.context == MetricRule::kGreatestTitle) {
      // Starting from "" and keeping the greater string models MAX(title) over the group's titles.
      for (const FixtureEvent& e : events) g.context = std::max(g.context.value_or(""), e.title);
    } else if (rule.context == MetricRule::kCategories) {
      std::set<std::string> categories;
      for (const FixtureEvent& e : events) categories.insert(e.category);
      std::string joined;
      // std::set sorts the categories, which are joined with commas and no spaces.
      for (const std::string& c : categories) joined += (joined.empty() ? "" : ",") + c;
      g.context = joined;
    }
    // For kNone the context stays empty, as the literal NULL column leaves it.
    groups.push_back(g);
  }
  // Mirrors ORDER BY MAX(occurred_at) DESC, group ASC; the fixture's ISO timestamps order
  // correctly as strings.
  std::sort(groups.begin(), groups.end(), [](const DetailGroup& a, const DetailGroup& b) {
    return a.last_seen != b.last_seen ? a.last_seen > b.last_seen : a.key < b.key;
  });
  // The query's LIMIT 100; totals and events still cover every counted event.
  if (groups.size() > 100) groups.resize(100);
  return groups;
}

// With context_is_a_set, two present contexts are compared as sets; if either is missing, plain
// equality is used.
void expect_groups(const std::vector<DetailGroup>& got, const std::vector<DetailGroup>& want,
                   bool context_is_a_set) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(want[i].key);
    EXPECT_EQ(got[i].key, want[i].key);
    EXPECT_EQ(got[i].label, want[i].label);
    if (context_is_a_set && got[i].context && want[i].context) {
      EXPECT_EQ(split_commas(*got[i].context), split_commas(*want[i].context));
    } else {
      EXPECT_EQ(got[i].context, want[i].context);
    }
    EXPECT_EQ(got[i].count, want[i].count);
    // Amounts are compared through same_double rather than EXPECT_EQ, since some sample sums are
    // infinite.
    EXPECT_TRUE(testing::same_double(got[i].amount, want[i].amount));
    EXPECT_EQ(got[i].last_seen, want[i].last_seen);
  }
}

// With no scope, every session counts. The result is in event-list order, so its first 100 ids
// form the default page.
std::vector<FixtureEvent> counted_events(const HistoryFixture& h, const MetricRule& rule,
                                         std::optional<std::int64_t> scope) {
  return testing::newest_first(testing::matching(h.events, [&](const FixtureEvent& e) {
    return (!scope || e.session_id == *scope) && rule.counts(e);
  }));
}

TEST(DrilldownQueryTest, EveryMetricMatchesTheRowsInEachScope) {
  HistoryFixture h;
  testing::fill_sample_history(h);
  for (const MetricRule& rule : metric_rules()) {
    // Session 999 does not exist, so every metric there must give zero totals, no groups and no
    // events.
    for (Scope scope : {Scope(), Scope(1), Scope(2), Scope(999)}) {
      SCOPED_TRACE(rule.id + " in " + (scope ? std::to_string(*scope) : "all sessions"));
      const auto counted = counted_events(h, rule, scope);
      auto d = run_drilldown_query(h.state(), rule.id, scope, std::nullopt, std::nullopt);
      ASSERT_OK(d);
      EXPECT_EQ(d->metric, rule.id);
      EXPECT_FALSE(d->title.empty());
      EXPECT_FALSE(d->description.empty());
      EXPECT_EQ(d->total_records, counted.size());
      EXPECT_TRUE(testing::same_double(d->total_amount, testing::amount_sum(counted)));
      const auto groups = expected_groups(rule, counted);
      expect_groups(d->groups, groups, rule.context == MetricRule::kCategories);
      // No limit was given, so the page holds the default 100 events.
      EXPECT_EQ(testing::ids(d->events), testing::ids(counted, 0, 100));

      // each group opened, and a key that names no group
      for (const DetailGroup& g : groups) {
        auto opened = run_drilldown_query(h.state(), rule.id, scope, g.key, std::nullopt);
        ASSERT_OK(opened);
        const auto in_group =
            testing::matching(counted, [&](const FixtureEvent& e) { return rule.key(e) == g.key; });
        EXPECT_EQ(opened->title, g.key);
        EXPECT_EQ(opened->description,
                  "Matching captured events for the selected activity, newest first.");
        EXPECT_EQ(opened->total_records, in_group.size());
        EXPECT_TRUE(testing::same_double(opened->total_amount, testing::amount_sum(in_group)));
        EXPECT_TRUE(opened->groups.empty());
        EXPECT_EQ(testing::ids(opened->events), testing::ids(in_group, 0, 100));
      }
      // A key containing a quote and a comment marker is bound as a value, so it simply matches no
      // group.
      auto none = run_drilldown_query(h.state(), rule.id, scope, std::string("no such group' --"),
                                      std::nullopt);
      ASSERT_OK(none);
      EXPECT_EQ(none->total_records, 0u);
      EXPECT_EQ(none->total_amount, 0.0);
      EXPECT_TRUE(none->events.empty());
    }
  }
}

TEST(DrilldownQueryTest, SampleGroupsReadAsThePageExpects) {
  HistoryFixture h;
  testing::fill_sample_history(h);
  auto d = run_drilldown_query(h.state(), "purchases", std::nullopt, std::nullopt, std::nullopt);
  ASSERT_OK(d);
  EXPECT_EQ(d->title, "Purchases");
  ASSERT_EQ(d->groups.size(), 2u);
  EXPECT_EQ(d->groups[0].key, "Medical Pen");
  EXPECT_EQ(d->groups[0].context, "New Babbage");  // newest, not alphabetically greatest
  EXPECT_TRUE(std::isinf(d->groups[0].amount));
  EXPECT_EQ(d->groups[1].key, "commodity_purchase");  // no item: its event type
  EXPECT_FALSE(d->groups[1].context);                 // no event with a location

  d = run_drilldown_query(h.state(), "cargoActions", 1, std::nullopt, std::nullopt);
  ASSERT_OK(d);
  ASSERT_EQ(d->groups.size(), 2u);
  EXPECT_EQ(d->groups[1].key, "CargoLoad");
  EXPECT_EQ(d->groups[1].context, "Area18");  // equal times: the later event

  d = run_drilldown_query(h.state(), "creditsEarned", 1, std::nullopt, std::nullopt);
  ASSERT_OK(d);
  std::vector<std::string> keys;
  for (const DetailGroup& g : d->groups) keys.push_back(g.key);
  // equal latest times order by key; Reward C has no amount
  EXPECT_EQ(keys, (std::vector<std::string>{"Reward B", "m-1", "P4-AR Rifle"}));
  EXPECT_EQ(d->total_records, 3u);
}

TEST(DrilldownQueryTest, HundredGroupCapAndLimitRule) {
  HistoryFixture h;
  // One session, 7, holds all 600 purchases, each of 10 credits.
  h.add_session(testing::session_at(7, "2025-07-01T10:00:00.000Z"));
  h.exec("BEGIN");
  for (int i = 0; i < 600; ++i) {
    FixtureEvent e;
    e.session_id = 7;
    e.category = "Commerce";
    e.event_type = "item_purchase";
    e.item = "Item " + std::to_string(1000 + i % 150);  // 150 groups of 4
    e.amount = 10;
    // i % 150 picks the group, and minute 10 + (i % 150) / 3 puts three groups in each minute, so
    // groups 147, 148 and 149 all fall at 11:59, the newest time. Minutes stay two digits, so text
    // order matches time order.
    e.occurred_at = "2025-07-01T11:" + std::to_string(10 + (i % 150) / 3) + ":00.000Z";
    h.add_event(e);
  }
  h.exec("COMMIT");
  const MetricRule rule = metric_rules()[0];
  const auto counted = counted_events(h, rule, 7);

  struct Case {
    std::optional<std::uint32_t> limit;
    std::size_t events;
  };
  // Each case pairs a requested limit with the number of events expected back: none gives 100, 0
  // is raised to 1, and 9999 is cut to 500.
  const Case cases[] = {{std::nullopt, 100}, {0, 1}, {1, 1}, {500, 500}, {9999, 500}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit ? std::to_string(*c.limit) : "none");
    auto d = run_drilldown_query(h.state(), "purchases", 7, std::nullopt, c.limit);
    ASSERT_OK(d);
    // Totals ignore the limit: 600 events × 10 = 6000.
    EXPECT_EQ(d->total_records, 600u);
    EXPECT_EQ(d->total_amount, 6000.0);
    // The 150 groups are cut to the newest 100, whatever the limit.
    expect_groups(d->groups, expected_groups(rule, counted), false);  // 100 of 150
    EXPECT_EQ(testing::ids(d->events), testing::ids(counted, 0, c.events));

    auto opened = run_drilldown_query(h.state(), "purchases", 7, std::string("Item 1000"), c.limit);
    ASSERT_OK(opened);
    // Item 1000 holds 4 events (i = 0, 150, 300, 450), so the page shows the smaller of 4 and the
    // limit.
    EXPECT_EQ(opened->events.size(), std::min<std::size_t>(4, c.events));
  }
  auto d = run_drilldown_query(h.state(), "purchases", 7, std::nullopt, std::nullopt);
  // Items 1147 to 1149 tie at 11:59 and are ordered by key ascending, so 1147 comes first and 1149
  // third.
  EXPECT_EQ(d->groups[0].key, "Item 1147");  // three groups share the latest time
  EXPECT_EQ(d->groups[2].key, "Item 1149");
}

TEST(DrilldownQueryTest, SessionsListAndOneSessionsActivity) {
  HistoryFixture h;
  testing::fill_sample_history(h);
  // These sessions start in 2024, before every sample session, so the newest 250 still begin with
  // the sample's sessions. Milliseconds of 100 + i keep every start time distinct.
  for (int i = 0; i < 260; ++i)  // more sessions than the list shows
    h.add_session(testing::session_at(
        100 + i,
        "2024-01-01T00:00:" + std::to_string(10 + i % 50) + "." + std::to_string(100 + i) + "Z",
        "b" + std::to_string(i)));

  auto list = run_drilldown_query(h.state(), "sessions", std::nullopt, std::nullopt, std::nullopt);
  ASSERT_OK(list);
  EXPECT_EQ(list->title, "Captured sessions");
  // The total counts every session, not only the 250 listed.
  EXPECT_EQ(list->total_records, h.sessions.size());
  EXPECT_EQ(list->total_amount, 0.0);
  EXPECT_TRUE(list->events.empty());
  ASSERT_EQ(list->groups.size(), 250u);
  for (std::size_t i = 1; i < 250; ++i)
    EXPECT_GE(*list->groups[i - 1].context, *list->groups[i].context);  // newest start first
  const DetailGroup& live = list->groups[0];                            // session 4
  EXPECT_EQ(live.key, "4");
  EXPECT_EQ(live.label, "LIVE \u00B7 9900001");
  EXPECT_EQ(live.context, "2025-07-03T00:00:00.000Z");
  EXPECT_EQ(live.count, 0u);
  // Its ended_at is NULL, so it has no last_seen; its count is the stored event_count.
  EXPECT_FALSE(live.last_seen);
  // A NULL or empty build drops the " · " separator from the label.
  EXPECT_EQ(list->groups[2].label, "LIVE");  // session 1: build NULL
  EXPECT_EQ(list->groups[3].label, "EPTU");  // session 3: build empty
  EXPECT_EQ(list->groups[2].last_seen, "2025-07-01T12:00:00.000Z");
  EXPECT_EQ(list->groups[2].count, 14u);

  // Scope 1 lists just that session; scope 999 lists none and counts 0.
  for (std::int64_t scope : {1, 999}) {
    list = run_drilldown_query(h.state(), "sessions", scope, std::nullopt, std::nullopt);
    ASSERT_OK(list);
    EXPECT_EQ(list->total_records, scope == 1 ? 1u : 0u);
    EXPECT_EQ(list->groups.size(), scope == 1 ? 1u : 0u);
  }

  for (std::int64_t id : {1, 2, 3, 4, 999}) {
    const auto own = testing::newest_first(
        testing::matching(h.events, [&](const FixtureEvent& e) { return e.session_id == id; }));
    for (Scope scope : {Scope(), Scope(id)}) {
      // With limit 3, the page is the session's three newest events. Id 999 has no events and
      // still succeeds, scoped or not.
      auto a = run_drilldown_query(h.state(), "sessions", scope, std::to_string(id), 3);
      ASSERT_OK(a);
      EXPECT_EQ(a->metric, "sessions");
      EXPECT_EQ(a->title, "Session activity");
      EXPECT_EQ(a->description, "Every captured event from the selected session, newest first.");
      EXPECT_EQ(a->total_records, own.size());
      EXPECT_TRUE(testing::same_double(a->total_amount, testing::amount_sum(own)));
      EXPECT_TRUE(a->groups.empty());
      EXPECT_EQ(testing::ids(a->events), testing::ids(own, 0, 3));
    }
  }
}

TEST(DrilldownQueryTest, SessionKeyForms) {
  HistoryFixture h;
  testing::fill_sample_history(h);
  struct Case {
    std::string key;
    std::optional<std::int64_t> opens;  // none: the key is refused
  };
  // Keys that pass the form check but overflow int64 are refused with the same message as
  // malformed keys, while the two int64 extremes themselves open.
  const Case cases[] = {
      {"2", 2},
      {"+2", 2},
      {"0002", 2},
      {"-3", -3},
      {"-0", 0},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775808", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {" 2", std::nullopt},
      {"2 ", std::nullopt},
      {"2a", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"+-2", std::nullopt},
      {"--2", std::nullopt},
      {"2.0", std::nullopt},
      {"0x2", std::nullopt},
      {"\xD9\xA3", std::nullopt},  // an Arabic-Indic digit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("key [" + c.key + "]");
    auto a = run_drilldown_query(h.state(), "sessions", std::nullopt, c.key, std::nullopt);
    if (!c.opens) {
      ASSERT_FALSE(a.ok());
      EXPECT_EQ(a.error(), "Invalid session activity selection.");
      EXPECT_EQ(a.error(), invalid_session_selection());
      continue;
    }
    ASSERT_OK(a);
    std::uint64_t own = 0;
    // Sessions such as -3 or INT64_MAX hold no fixture events, so own is 0 and the reply is empty
    // but succeeds.
    for (const FixtureEvent& e : h.events) own += e.session_id == *c.opens;
    EXPECT_EQ(a->total_records, own);
  }
}

TEST(DrilldownQueryTest, ErrorsComeInTheirOrder) {
  HistoryFixture h;
  testing::fill_sample_history(h);
  // Metric ids are matched exactly, so case, plural form and trailing spaces all make a name
  // unknown.
  for (const char* metric : {"Purchases", "purchase", "", "purchases ", "Sessions"}) {
    auto d = run_drilldown_query(h.state(), metric, std::nullopt, std::nullopt, std::nullopt);
    ASSERT_FALSE(d.ok()) << metric;
    EXPECT_EQ(d.error(), "Unknown gameplay detail metric.");
  }
  // "12" is well formed but differs from scope 7.
  auto d = run_drilldown_query(h.state(), "sessions", 7, std::string("12"), std::nullopt);
  ASSERT_FALSE(d.ok());
  EXPECT_EQ(d.error(), "The selected session is outside the current scope.");
  d = run_drilldown_query(h.state(), "sessions", 7, std::string("12a"), std::nullopt);
  ASSERT_FALSE(d.ok());
  EXPECT_EQ(d.error(), "Invalid session activity selection.");  // the key's form first
  // The parsed "+12" equals scope 12, so the session opens.
  d = run_drilldown_query(h.state(), "sessions", 12, std::string("+12"), std::nullopt);
  EXPECT_OK(d);

  // a database that cannot be opened is reported before the metric
  GameplayState nowhere{h.db_path().parent_path() / "missing" / "gameplay.sqlite3", h.tracker};
  // The parent folder does not exist, so opening fails before the unknown id "Purchases" is even
  // looked up.
  d = run_drilldown_query(nowhere, "Purchases", std::nullopt, std::nullopt, std::nullopt);
  ASSERT_FALSE(d.ok());
  EXPECT_EQ(d.error(), "unable to open database file");

  // Untitled mission completions get a title that is not valid UTF-8. Their group key falls back
  // to that title and cannot be read, so the whole reply fails with an error naming column 0 and
  // its expression.
  h.exec(
      "UPDATE game_events SET title = CAST(x'FF' AS TEXT) WHERE mission_id IS NULL "
      "AND event_type = 'mission_completed'");
  d = run_drilldown_query(h.state(), "missionsCompleted", std::nullopt, std::nullopt, std::nullopt);
  ASSERT_FALSE(d.ok());
  EXPECT_EQ(d.error(),
            "Column 0 (COALESCE(mission_id, title, event_type)) holds text that is not "
            "valid UTF-8.");
}

}  // namespace
}  // namespace keldra

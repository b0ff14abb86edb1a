#include "gameplay/store/search_index.h"

#include <gtest/gtest.h>

#include "gameplay/capture/live_ingest.h"
#include "gameplay/capture/tracker.h"
#include "gameplay/history/history_expect_test_util.h"
#include "gameplay/history/snapshot_query.h"

namespace keldra {
namespace {

using testing::FixtureEvent;
using testing::HistoryFixture;
using Scope = std::optional<std::int64_t>;

// Rare, common, mixed case, two characters, non-ASCII letters (which LIKE
// takes as they are), the Kelvin sign (which LIKE does not take for "k"),
// wildcards, several runs, quotes, a text that only the end of one column
// and the start of the next would give, searches in broken UTF-8 that LIKE
// reads as stored characters (a stray continuation byte as U+0080, a cut
// sequence as U+FFFD), and the index's column separator inside a text.
const char* const kSearchTexts[] = {
    "Gladius_4242", "quantum",      "QuAnTuM",     "ab",          "größe",     "GRÖSSE",
    "ÉCLAIR",       "kelvin",       "50%",         "100_000",     "%",         "_",
    "ort%ess",      "a%b%c",        "  lorville  ", "\"quoted\"", "naïve",      "zzz-none",
    "leftright",    "drive\tQ",     "\x80" "bad",    "bad\xC3",    "uni\x1fsep", "i\x1fs"};

const char* const kWords[] = {"Gladius_4242",  "Gladius-4242", "quantum drive", "Quantum Fuel",
                              "QUANTUM",       "Größe",        "GRÖSSE",        "größe",
                              "Éclair",        "éclair",       "\u212Aelvin",   "50% off",
                              "100_000 aUEC",  "Port Tressler", "Lorville",     "ab",
                              "say \"quoted\"", "naïve",       "ends left",     "right starts",
                              "drive\tQ",      "\u0080" "bad\uFFFD", "uni\x1fsep"};
constexpr std::size_t kWordCount = std::size(kWords);

void add_generated_history(HistoryFixture& h, int events) {
  h.add_session(testing::session_at(1, "2025-07-01T10:00:00Z"));
  h.add_session(testing::session_at(2, "2025-07-02T10:00:00Z"));
  for (int i = 0; i < events; ++i) {
    FixtureEvent e;
    e.session_id = 1 + i % 2;
    e.occurred_at = "2025-07-0" + std::to_string(1 + i % 2) + "T11:" +
                    std::to_string(10 + i % 50) + ":00.000Z";
    e.title = std::string("t ") + kWords[i % kWordCount] + " left";
    e.summary = std::string("right ") + kWords[(i * 7 + 3) % kWordCount];
    e.event_type = i % 3 ? "noise" : "type_ab";
    if (i % 4) e.item = kWords[(i * 5 + 1) % kWordCount];
    if (i % 5) e.location = kWords[(i * 3 + 2) % kWordCount];
    e.details_json = std::string("{\"note\":\"") + (i % 11 ? "x" : "Quantum") + "\"}";
    e.raw_sanitized = std::string("<raw> ") + kWords[(i * 13 + 5) % kWordCount];
    h.add_event(std::move(e));
  }
}

void drop_search_index(Connection& db) {
  ASSERT_TRUE(db.exec("DROP TRIGGER game_events_search_delete; "
                      "DROP TRIGGER game_events_search_update; DROP TABLE game_events_search; "
                      "DROP TABLE game_events_search_state;")
                  .ok());
}

// The snapshot's matches and pages for every search text and scope, next to
// those of the scan of every event. The short page deep in a common text's
// matches is found by walking the events newest first, many of them at equal
// times.
void expect_plain_scan_answers(HistoryFixture& h, bool index_in_use) {
  auto reach = search_index_reach(h.db());
  ASSERT_OK(reach);
  ASSERT_EQ(reach->has_value(), index_in_use);
  const struct {
    std::uint32_t offset, limit;
  } pages[] = {{0, 500}, {20, 10}};
  for (Scope scope : {Scope(), Scope(1)}) {
    for (const char* text : kSearchTexts) {
      for (const auto& page : pages) {
        SCOPED_TRACE(std::string(text) + (scope ? " in session 1" : "") + " from " +
                     std::to_string(page.offset));
        const EventFilter plain = event_filter(scope, std::nullopt, std::string(text));
        auto want_count = query_matching_count(
            h.db(), "SELECT COUNT(*) FROM game_events " + plain.clause, plain.params);
        auto want = query_events(h.db(), plain.clause, plain.params, page.limit, page.offset);
        ASSERT_OK(want_count);
        ASSERT_OK(want);
        auto snap = run_snapshot_query(h.state(), scope, std::nullopt, std::string(text),
                                       page.offset, page.limit);
        ASSERT_OK(snap);
        EXPECT_EQ(snap->total_matching_events, *want_count);
        EXPECT_EQ(testing::ids(snap->events), testing::ids(*want));
        if (std::string_view(text) == "leftright") {
          EXPECT_EQ(*want_count, 0u);
        }
      }
    }
  }
}

// Fills the index in batches of `batch`; gives the number of batches.
int fill_in_batches(HistoryFixture& h, std::uint32_t batch) {
  int batches = 0;
  for (Result<bool> more = true; *more; ++batches) {
    more = fill_search_index(h.db(), batch);
    EXPECT_OK(more);
    if (!more) return -1;
  }
  return batches;
}

std::int64_t indexed_events(const HistoryFixture& h) {
  return testing::number(h.db_path(), "SELECT COUNT(*) FROM game_events_search");
}

TEST(SearchIndex, SearchesGiveThePlainScanRowsBeforeAndAfterMoreEvents) {
  HistoryFixture h;
  add_generated_history(h, 300);
  expect_plain_scan_answers(h, true);  // none in the index yet: all are scanned
  EXPECT_EQ(fill_in_batches(h, 128), 3);  // 128 + 128 + 44
  ASSERT_EQ(indexed_events(h), 300);
  expect_plain_scan_answers(h, true);
  // the index is really asked for a text with a run of three characters
  EXPECT_NE(event_filter(std::nullopt, std::nullopt, std::string("Gladius_4242"),
                         SearchIndexReach{})
                .clause.find("MATCH"),
            std::string::npos);

  const auto log = h.db_path().parent_path() / "LIVE" / "Game.log";
  std::string lines;
  for (std::size_t i = 0; i < kWordCount; ++i)
    lines += testing::event_line("2025-07-03T10:00:00.000Z", "Ev", kWords[i]) + "\n";
  testing::write_file(log, lines);
  auto stored = process_live_log(h.state(), log);
  ASSERT_OK(stored);
  ASSERT_EQ(*stored, kWordCount);
  expect_plain_scan_answers(h, true);  // the new ones are scanned
  EXPECT_EQ(fill_in_batches(h, 5000), 1);
  h.exec("UPDATE game_events SET title = 'Gladius_4242 again' WHERE id = 5");
  h.exec("DELETE FROM game_sessions WHERE id = 2");  // its events go with it
  EXPECT_EQ(indexed_events(h), testing::number(h.db_path(), "SELECT COUNT(*) FROM game_events"));
  expect_plain_scan_answers(h, true);
}

TEST(SearchIndex, ADatabaseFromBeforeTheIndexGetsItInBatches) {
  HistoryFixture h;
  drop_search_index(h.db());
  add_generated_history(h, 100);
  ASSERT_TRUE(run_schema(h.db()).ok());  // the next launch
  expect_plain_scan_answers(h, false);
  h.add_event(FixtureEvent{});  // stored while the fill is under way

  EXPECT_EQ(fill_in_batches(h, 30), 4);  // the new one and 30, then 30, 30 and 10
  expect_plain_scan_answers(h, true);
  EXPECT_EQ(indexed_events(h), 101);
}

// The index as the first version made it: seven columns, SQLite's own trigrams.
void make_first_layout_index(Connection& db) {
  ASSERT_TRUE(db.exec(R"sql(
CREATE TABLE game_events_search_state (key TEXT PRIMARY KEY, value INTEGER NOT NULL);
CREATE VIRTUAL TABLE game_events_search USING fts5(
  title, summary, event_type, item, location, details_json, raw_sanitized,
  content='', contentless_delete=1, detail=none, tokenize='trigram');
CREATE TRIGGER game_events_search_delete AFTER DELETE ON game_events BEGIN
  DELETE FROM game_events_search WHERE rowid = old.id;
END;
INSERT INTO game_events_search (rowid, title, summary, event_type, item, location,
  details_json, raw_sanitized)
SELECT id, title, summary, event_type, item, location, details_json, raw_sanitized
FROM game_events;
INSERT INTO game_events_search_state (key, value)
SELECT 'next_id', MAX(id) + 1 FROM game_events;
)sql")
                  .ok());
}

TEST(SearchIndex, AnIndexOfTheFirstLayoutIsMadeAnew) {
  HistoryFixture h;
  drop_search_index(h.db());
  add_generated_history(h, 100);
  make_first_layout_index(h.db());
  ASSERT_TRUE(run_schema(h.db()).ok());  // the next launch
  expect_plain_scan_answers(h, false);   // scanned until it is filled again
  EXPECT_EQ(fill_in_batches(h, 64), 2);
  EXPECT_EQ(indexed_events(h), 100);
  expect_plain_scan_answers(h, true);
  ASSERT_TRUE(run_schema(h.db()).ok());  // and kept from then on
  EXPECT_EQ(indexed_events(h), 100);
  h.exec("DELETE FROM game_events WHERE id <= 10");  // the triggers are the new ones
  EXPECT_EQ(indexed_events(h), 90);
  expect_plain_scan_answers(h, true);
}

TEST(SearchIndex, TheTrackerFillsItIn) {
  struct NoGame : AppHandle {
    Result<std::filesystem::path> data_folder() const override { return Error{"not used"}; }
  };
  HistoryFixture h;
  drop_search_index(h.db());
  add_generated_history(h, 20);
  ASSERT_TRUE(run_schema(h.db()).ok());
  ASSERT_FALSE(search_index_reach(h.db()).value());
  Tracker tracker(std::make_shared<NoGame>(), h.state());
  tracker.pass();  // with no game log found at all
  auto reach = search_index_reach(h.db());
  ASSERT_TRUE(reach.ok() && reach->has_value());
  EXPECT_FALSE((*reach)->newer_from);

  h.add_event(FixtureEvent{});  // stored later: the next pass adds it
  ASSERT_TRUE(search_index_reach(h.db()).value()->newer_from);
  tracker.pass();
  EXPECT_FALSE(search_index_reach(h.db()).value()->newer_from);
  EXPECT_EQ(indexed_events(h), 21);
}

TEST(SearchIndex, QueryHoldsEveryRunOfThreeCharacters) {
  using namespace std::string_view_literals;
  struct Case {
    std::string_view text;
    std::optional<std::string> query;
  };
  const Case cases[] = {
      {"ab", std::nullopt},
      {"a%b_c", std::nullopt},
      {"abc", "\"abc\""},
      {"abcd", "\"abc\" AND \"bcd\""},
      {"ab_cde%fg", "\"cde\""},
      {"größ", "\"grö\" AND \"röß\""},  // characters, not bytes
      {"a\"b", "\"a\"\"b\""},
      {"aaaa", "\"aaa\""},
      {"abc\x1f" "def", "\"abc\" AND \"def\""},  // the separator ends a run
      {"abc\0def"sv, "\"abc\""},                 // LIKE stops at NUL
      {"\xC3\xA4\xA4" "bc", "\"\xC3\xA4\xA4" "bc\""},  // one character as LIKE reads it
  };
  for (const Case& c : cases) EXPECT_EQ(search_index_query(c.text), c.query) << c.text;
}

}  // namespace
}  // namespace keldra

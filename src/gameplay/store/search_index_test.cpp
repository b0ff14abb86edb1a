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

using namespace std::string_view_literals;

// Rare, common, mixed case, two and three characters (which the index answers
// one for one, counted in the index alone) and one (which it cannot serve),
// non-ASCII letters (which LIKE takes as they are), the Kelvin sign (which
// LIKE does not take for "k"), wildcards, several runs, quotes, a text that
// only the end of one column and the start of the next would give, searches
// in broken UTF-8 that LIKE reads as stored characters (a stray continuation
// byte as U+0080, a cut sequence as U+FFFD, a long one as U+3924, a code
// point past U+10FFFF as itself), the unit separator inside a text, and text after a NUL in a column
// (which LIKE does not read), and one bigram behind a wildcard, which the index
// alone would count as the bigram.
const char* const kSearchTexts[] = {
    "e_ab",
    "Gladius_4242", "quantum", "QuAnTuM",  "ab",      "QU",          "öß",         "ÖS",
    "42",           "t ",      "\"q",      "qua",     "GRÖ",         "q",          "ö",
    "größe",        "GRÖSSE",  "ÉCLAIR",   "kelvin",  "50%",         "100_000",    "%",
    "_",            "ort%ess", "a%b%c",    "a%",      "  lorville  ", "\"quoted\"", "naïve",
    "zzz-none",     "leftright", "ftri",   "drive\tQ", "\x80" "bad",  "bad\xC3",    "\xC3\xA4\xA4" "bc",
    "\xEF\xBF\xBD" "z", "\xF4\x90\x80\x80" "z", "uni\x1fsep", "i\x1fs", "hidden", "id"};

const std::string_view kWords[] = {
    "Gladius_4242",   "Gladius-4242",  "quantum drive",        "Quantum Fuel",
    "QUANTUM",        "Größe",         "GRÖSSE",               "größe",
    "Éclair",         "éclair",        "\u212Aelvin",          "50% off",
    "100_000 aUEC",   "Port Tressler", "Lorville",             "ab",
    "say \"quoted\"", "naïve",         "ends left",            "right starts",
    "drive\tQ",       "\u0080" "bad\uFFFD", "uni\x1fsep",   "shown\0hidden"sv,
    "\uFFFDz",        "\u3924" "bc"};
constexpr std::size_t kWordCount = std::size(kWords);

void add_generated_history(HistoryFixture& h, int events) {
  h.add_session(testing::session_at(1, "2025-07-01T10:00:00Z"));
  h.add_session(testing::session_at(2, "2025-07-02T10:00:00Z"));
  for (int i = 0; i < events; ++i) {
    FixtureEvent e;
    e.session_id = 1 + i % 2;
    e.occurred_at = "2025-07-0" + std::to_string(1 + i % 2) + "T11:" +
                    std::to_string(10 + i % 50) + ":00.000Z";
    e.title = "t " + std::string(kWords[i % kWordCount]) + " left";
    e.summary = "right " + std::string(kWords[(i * 7 + 3) % kWordCount]);
    e.event_type = i % 3 ? "noise" : "type_ab";
    if (i % 4) e.item = std::string(kWords[(i * 5 + 1) % kWordCount]);
    if (i % 5) e.location = std::string(kWords[(i * 3 + 2) % kWordCount]);
    e.details_json = std::string("{\"note\":\"") + (i % 11 ? "x" : "Quantum") + "\"}";
    e.raw_sanitized = "<raw> " + std::string(kWords[(i * 13 + 5) % kWordCount]);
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
void expect_plain_scan_answers(HistoryFixture& h) {
  auto reach = search_index_reach(h.db());
  ASSERT_OK(reach);
  ASSERT_TRUE(reach->has_value());
  const struct {
    std::uint32_t offset, limit;
  } pages[] = {{0, 500}, {20, 10}};
  for (Scope scope : {Scope(), Scope(1)}) {
    for (const char* text : kSearchTexts) {
      for (const auto& page : pages) {
        SCOPED_TRACE(std::string(text) + (scope ? " in session 1" : "") + " from " +
                     std::to_string(page.offset));
        const EventFilter plain = event_filter(scope, std::nullopt, EventSearch(text));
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

// Batches ended by their count alone: a clock that stands still.
SearchIndexBatch counted(std::uint32_t events) {
  return {events, std::chrono::milliseconds(100), [] { return std::chrono::steady_clock::time_point(); }};
}

// Fills the index in batches of `batch`; gives the number of batches.
int fill_in_batches(HistoryFixture& h, const SearchIndexBatch& batch) {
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
  expect_plain_scan_answers(h);  // none in the index yet: all are scanned
  EXPECT_EQ(fill_in_batches(h, counted(128)), 3);  // 128 + 128 + 44
  ASSERT_EQ(indexed_events(h), 300);
  expect_plain_scan_answers(h);
  // the index is really asked for a text with a run of two or three characters
  for (const char* text : {"Gladius_4242", "42"}) {
    EXPECT_NE(event_filter(std::nullopt, std::nullopt, EventSearch(text), SearchIndexReach{})
                  .clause.find("MATCH"),
              std::string::npos);
  }

  const auto log = h.db_path().parent_path() / "LIVE" / "Game.log";
  std::string lines;
  for (std::size_t i = 0; i < kWordCount; ++i)
    lines += testing::event_line("2025-07-03T10:00:00.000Z", "Ev", kWords[i]) + "\n";
  testing::write_file(log, lines);
  auto stored = process_live_log(h.state(), log);
  ASSERT_OK(stored);
  ASSERT_EQ(*stored, kWordCount);
  expect_plain_scan_answers(h);  // the new ones are scanned
  EXPECT_EQ(fill_in_batches(h, counted(5000)), 1);
  h.exec("UPDATE game_events SET title = 'Gladius_4242 again' WHERE id = 5");
  h.exec("DELETE FROM game_sessions WHERE id = 2");  // its events go with it
  EXPECT_EQ(indexed_events(h), testing::number(h.db_path(), "SELECT COUNT(*) FROM game_events"));
  expect_plain_scan_answers(h);
}

// Every state of the rebuild answers as the plain scan, each search through
// the index for what it holds: before the first batch, after each, with an
// event stored meanwhile and one changed ahead of its turn (which the index
// then holds inside the range still to be filled), and at the end.
TEST(SearchIndex, ADatabaseFromBeforeTheIndexGetsItInBatches) {
  HistoryFixture h;
  drop_search_index(h.db());
  add_generated_history(h, 100);
  ASSERT_TRUE(run_schema(h.db()).ok());  // the next launch
  auto unfilled = [&]() -> std::optional<std::pair<std::int64_t, std::int64_t>> {
    auto reach = search_index_reach(h.db());
    if (!reach.ok() || !*reach || !(*reach)->unfilled) return std::nullopt;
    return std::pair((*reach)->unfilled->from, (*reach)->unfilled->below);
  };
  EXPECT_EQ(unfilled(), std::pair(std::int64_t{1}, std::int64_t{101}));
  expect_plain_scan_answers(h);
  h.add_event(FixtureEvent{});  // stored while the fill is under way

  // the new one and 29, then 30, 30 and 11
  const std::optional<std::pair<std::int64_t, std::int64_t>> left[] = {
      std::pair(30, 101), std::pair(60, 101), std::pair(90, 101), std::nullopt};
  int batches = 0;
  for (Result<bool> more = true; *more && batches < 4; ++batches) {
    more = fill_search_index(h.db(), counted(30));
    ASSERT_OK(more);
    EXPECT_EQ(unfilled(), left[batches]);
    if (batches == 0) h.exec("UPDATE game_events SET title = 'Gladius_4242 again' WHERE id = 70");
    expect_plain_scan_answers(h);
  }
  EXPECT_EQ(batches, 4);
  EXPECT_EQ(indexed_events(h), 101);
}

// A snapshot reads the index's state, its totals and its page as of one
// commit: an index batch that takes the newer events in between counts none
// of them twice, while the rebuild is under way or after it.
TEST(SearchIndex, ATotalAgreesWithItsPageWhenABatchCommitsBetweenItsReads) {
  for (const bool rebuilding : {false, true}) {
    SCOPED_TRACE(rebuilding ? "during a rebuild" : "with the index full");
    HistoryFixture h;
    if (rebuilding) drop_search_index(h.db());
    add_generated_history(h, 200);
    if (rebuilding) {
      ASSERT_TRUE(run_schema(h.db()).ok());
      ASSERT_OK(fill_search_index(h.db(), counted(50)));
    } else {
      ASSERT_GT(fill_in_batches(h, counted(500)), 0);
    }
    for (int i = 0; i < 60; ++i) {
      FixtureEvent e;
      e.title = "newer 42 quantum";
      h.add_event(std::move(e));
    }
    for (const char* text : {"42", "quantum", "ab"}) {
      SCOPED_TRACE(text);
      const EventFilter plain = event_filter(std::nullopt, std::nullopt, EventSearch(text));
      auto want_count =
          query_matching_count(h.db(), "SELECT COUNT(*) FROM game_events " + plain.clause, plain.params);
      auto want = query_events(h.db(), plain.clause, plain.params, 500, 0);
      ASSERT_OK(want_count);
      ASSERT_OK(want);
      bool committed = false;
      auto snap = query_snapshot(h.state(), std::nullopt, std::nullopt, std::string(text), 0, 500, [&] {
        auto other = open_connection(h.db_path());
        ASSERT_OK(other);
        auto more = fill_search_index(*other, counted(1000));
        ASSERT_OK(more);
        committed = true;
      });
      ASSERT_OK(snap);
      EXPECT_TRUE(committed);
      EXPECT_EQ(snap->total_matching_events, *want_count);
      EXPECT_EQ(snap->total_matching_events, snap->events.size());
      EXPECT_EQ(testing::ids(snap->events), testing::ids(*want));
    }
  }
}

// A batch holds the write lock: it ends once its time is spent, so that a
// command's write never waits long behind it, however many events wait.
TEST(SearchIndex, ABatchEndsOnceItsTimeIsSpent) {
  using namespace std::chrono_literals;
  const struct {
    const char* what;
    std::chrono::milliseconds work;
    std::uint32_t events;
    int batches;
  } cases[] = {
      {"ten events a batch", 10ms, 20000, 11},
      {"no time at all: one event a batch", 0ms, 20000, 101},
      {"the count ends it first", 1000ms, 25, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HistoryFixture h;
    drop_search_index(h.db());
    add_generated_history(h, 100);
    ASSERT_TRUE(run_schema(h.db()).ok());
    h.add_event(FixtureEvent{});
    // 1 ms on each reading: as the batch takes the lock, then before each event but the first
    const SearchIndexBatch batch{c.events, c.work,
                                 [t = std::chrono::steady_clock::time_point()]() mutable {
                                   return t += 1ms;
                                 }};
    EXPECT_EQ(fill_in_batches(h, batch), c.batches);
    EXPECT_EQ(indexed_events(h), 101);
    auto reach = search_index_reach(h.db());
    ASSERT_TRUE(reach.ok() && reach->has_value());
    EXPECT_TRUE((*reach)->complete());
  }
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

// The one-column index under the tokenizer's first name: of trigrams alone
// (the second layout), then of bigrams too (the third).
void make_first_name_index(Connection& db, int layout) {
  ASSERT_TRUE(db.exec(R"sql(
CREATE TABLE game_events_search_state (key TEXT PRIMARY KEY, value INTEGER NOT NULL);
CREATE VIRTUAL TABLE game_events_search USING fts5(
  text, content='', contentless_delete=1, detail=none, tokenize='like_trigram');
CREATE TRIGGER game_events_search_delete AFTER DELETE ON game_events BEGIN
  DELETE FROM game_events_search WHERE rowid = old.id;
END;
CREATE TRIGGER game_events_search_update AFTER UPDATE OF title ON game_events BEGIN
  DELETE FROM game_events_search WHERE rowid = old.id;
END;
INSERT INTO game_events_search_state (key, value) VALUES ('next_id', 1);
)sql")
                  .ok());
  ASSERT_TRUE(fill_search_index(db, counted(1000)).ok());
  auto count = db.prepare("SELECT COUNT(*) FROM game_events_search");
  ASSERT_TRUE(count.ok() && count->step().ok());
  ASSERT_EQ(count->int64(0), 100);
  auto note = db.prepare("INSERT INTO game_events_search_state (key, value) VALUES ('layout', ?1)");
  ASSERT_TRUE(note.ok() && note->bind(1, std::int64_t{layout}).run().ok());
}
void make_second_layout_index(Connection& db) { make_first_name_index(db, 2); }
void make_third_layout_index(Connection& db) { make_first_name_index(db, 3); }

TEST(SearchIndex, AnIndexOfAnEarlierLayoutIsMadeAnew) {
  for (auto make : {make_first_layout_index, make_second_layout_index, make_third_layout_index}) {
    HistoryFixture h;
    drop_search_index(h.db());
    add_generated_history(h, 100);
    make(h.db());
    ASSERT_TRUE(run_schema(h.db()).ok());  // the next launch
    EXPECT_NE(testing::texts(h.db_path(), "SELECT sql FROM sqlite_master "
                                          "WHERE name = 'game_events_search'")[0]
                  .find("tokenize='like_ngram'"),
              std::string::npos);
    ASSERT_TRUE(search_index_reach(h.db()).value()->unfilled);  // made anew
    expect_plain_scan_answers(h);
    EXPECT_EQ(fill_in_batches(h, counted(64)), 2);
    EXPECT_EQ(indexed_events(h), 100);
    expect_plain_scan_answers(h);
    ASSERT_TRUE(run_schema(h.db()).ok());  // and kept from then on
    EXPECT_EQ(indexed_events(h), 100);
    h.exec("DELETE FROM game_events WHERE id <= 10");  // the triggers are the new ones
    EXPECT_EQ(indexed_events(h), 90);
    expect_plain_scan_answers(h);
  }
}

TEST(SearchIndex, TheTrackerFillsItIn) {
  struct NoGame : AppHandle {
    Result<std::filesystem::path> data_folder() const override { return Error{"not used"}; }
  };
  HistoryFixture h;
  drop_search_index(h.db());
  add_generated_history(h, 20);
  ASSERT_TRUE(run_schema(h.db()).ok());
  ASSERT_TRUE(search_index_reach(h.db()).value()->unfilled);
  Tracker tracker(std::make_shared<NoGame>(), h.state());
  tracker.pass();  // with no game log found at all
  auto reach = search_index_reach(h.db());
  ASSERT_TRUE(reach.ok() && reach->has_value());
  EXPECT_TRUE((*reach)->complete());

  h.add_event(FixtureEvent{});  // stored later: the next pass adds it
  ASSERT_TRUE(search_index_reach(h.db()).value()->newer_from);
  tracker.pass();
  EXPECT_FALSE(search_index_reach(h.db()).value()->newer_from);
  EXPECT_EQ(indexed_events(h), 21);
}

TEST(SearchIndex, QueryHoldsEveryRunOfTwoOrMoreCharacters) {
  struct Case {
    std::string_view text;
    std::optional<std::string> match;
    bool exact = false;
  };
  const Case cases[] = {
      {"a", std::nullopt},
      {"a%b_c", std::nullopt},
      {"ab", "\"ab\"", true},
      {"abc", "\"abc\"", true},
      {"abcd", "\"abc\" AND \"bcd\""},
      {"ab%", "\"ab\""},
      {"ab_cde%fg", "\"ab\" AND \"cde\" AND \"fg\""},
      {"größ", "\"grö\" AND \"röß\""},  // characters, not bytes
      {"öß", "\"öß\"", true},
      {"a\"b", "\"a\"\"b\"", true},
      {"aaaa", "\"aaa\""},
      {"ab\x1f", "\"ab\x1f\"", true},  // an ordinary character
      {"abc\0def"sv, "\"abc\""},      // LIKE stops at NUL
      {"ab\0"sv, "\"ab\""},           // and so loses the closing "%"
      {"\xC3\xA4\xA4" "bc", "\"\xC3\xA4\xA4" "bc\"", true},  // one character as LIKE reads it
      {"\xEF\xBF\xBD" "z", "\"\xEF\xBF\xBD" "z\""},      // U+FFFD shares its token
      {"\xF4\x90\x80\x80" "z", "\"\xF4\x90\x80\x80" "z\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto query = search_index_query(c.text);
    ASSERT_EQ(query.has_value(), c.match.has_value());
    if (!query) continue;
    EXPECT_EQ(query->match, *c.match);
    EXPECT_EQ(query->exact, c.exact);
  }
}

}  // namespace
}  // namespace keldra

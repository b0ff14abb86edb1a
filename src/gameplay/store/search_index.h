#pragma once
// The search index: a full-text index of the bigrams and trigrams of the seven
// searched columns of game_events (see search_tokenizer.h). It only narrows a
// search down to candidates; the LIKE test of the search still decides every
// row (counts aside, where the query is `exact`), so the answer is the plain
// scan's. Events the index does not hold yet are scanned as they are.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "gameplay/store/sqlite.h"

namespace keldra {

// Creates the index and its triggers when missing, in one transaction. On a
// database that already holds events it notes the events still to be filled
// in, for fill_search_index.
Status ensure_search_index(Connection& db);

// One batch of the index's filling: one transaction, which holds the write
// lock. It adds events until `events` of them or until `work` has passed on
// `now` since it took the lock, whichever comes first (one event at least);
// writing them out at the commit, with the index's merging of its segments,
// takes about as long again. So a command that writes meanwhile (a path
// command's setting, with its 5 s busy timeout) waits a few tenths of a
// second at most, however many events wait and however loaded the machine.
// The tracker's batch: 100 ms, and at most 20,000 events, which keeps a
// batch's terms within the index's 16 MB in memory.
struct SearchIndexBatch {
  std::uint32_t events = 20000;
  std::chrono::steady_clock::duration work = std::chrono::milliseconds(100);
  std::function<std::chrono::steady_clock::time_point()> now = std::chrono::steady_clock::now;
};

// Adds one batch of events to the index: those stored since it was last
// filled, then those of a database from before it, each oldest first. Gives
// true while some remain; false without the index.
Result<bool> fill_search_index(Connection& db, const SearchIndexBatch& batch = {});

// Ids from `from` up to, not including, `below`.
struct EventIdRange {
  std::int64_t from = 0;
  std::int64_t below = 0;
};

// What the index holds: every event but those a search scans, which are the
// ones from `newer_from` on (stored since its last batch) and, while the
// index is rebuilt (a database from before it, or one of an earlier layout),
// the `unfilled` range that it fills in oldest first. The index may hold some
// events of that range too (those changed since the rebuild began), so its
// matches are counted outside it.
struct SearchIndexReach {
  std::optional<EventIdRange> unfilled;
  std::optional<std::int64_t> newer_from;
  bool complete() const { return !unfilled && !newer_from; }
};

// Nothing while the index is missing.
Result<std::optional<SearchIndexReach>> search_index_reach(Connection& db);

// The index query for a search text (the text inside LIKE's "%...%", its "%"
// and "_" wildcards included): every run of two characters between wildcards
// as its bigram, every longer one as its trigrams. Nothing when there is no
// such run (a search of one character scans every event).
// `exact` promises that the events holding the query's n-grams are exactly
// those LIKE finds: they need no LIKE test and are counted in the index. It
// holds when the whole text is two or three characters as LIKE reads them,
// none of them "%", "_", NUL or one read as U+FFFD (as U+FFFD itself, some
// broken sequences and code points past U+10FFFF are, all one token): the
// text is then its one n-gram, which the tokenizer gives for every column
// that holds it and never across two columns. A longer text is never exact,
// as an event can hold each of its n-grams apart; nor is one with a wildcard.
struct SearchIndexQuery {
  std::string match;
  bool exact = false;
};
std::optional<SearchIndexQuery> search_index_query(std::string_view text);

}  // namespace keldra

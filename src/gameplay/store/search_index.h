#pragma once
// The search index: a full-text index of the bigrams and trigrams of the seven
// searched columns of game_events (see search_tokenizer.h). It only narrows a
// search down to candidates; the LIKE test of the search still decides every
// row, so the answer is the plain scan's.
// Events newer than the index are scanned as they are.

#include <cstdint>
#include <filesystem>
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

// Events a pass of the tracker adds to the index: well under a second of
// work for real events, one segment of the index.
inline constexpr std::uint32_t kSearchIndexBatch = 20000;

// Adds up to `batch` events to the index in one transaction: those stored
// since it was last filled, oldest first, then those of a database from
// before it, newest first. Gives true while some remain; false without the
// index.
Result<bool> fill_search_index(Connection& db, std::uint32_t batch);

// What the index holds: every event, or every one older than `newer_from`
// (those from it on are to be scanned).
struct SearchIndexReach {
  std::optional<std::int64_t> newer_from;
};

// Nothing while the index is missing or an older database's events are still
// being filled in.
Result<std::optional<SearchIndexReach>> search_index_reach(Connection& db);

// The index query for a search text (the text inside LIKE's "%...%", its "%"
// and "_" wildcards included): every run of two characters between wildcards
// as its bigram, every longer one as its trigrams. Nothing when there is no
// such run (a search of one character scans every event).
// `exact` when the text is one n-gram: the index's matches are then LIKE's,
// and they can be counted in the index alone.
struct SearchIndexQuery {
  std::string match;
  bool exact = false;
};
std::optional<SearchIndexQuery> search_index_query(std::string_view text);

}  // namespace keldra

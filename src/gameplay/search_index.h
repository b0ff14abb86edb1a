#pragma once
// The search index: a trigram full-text index over the seven searched columns
// of game_events, kept in step by triggers. It only narrows a search down to
// candidates; the LIKE test of the search still decides every row, so the
// answer is the plain scan's.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "gameplay/result.h"
#include "gameplay/sqlite.h"

namespace keldra {

// Creates the index and its triggers when missing, in one transaction. On a
// database that already holds events it notes the events still to be filled
// in, for fill_search_index.
Status ensure_search_index(Connection& db);

// Fills in up to `batch` of the events older than the index, newest first,
// in one transaction. Gives true while some remain.
Result<bool> fill_search_index(Connection& db, std::uint32_t batch);

// The index exists and holds every event. Any failure reads as false.
bool search_index_ready(Connection& db);

// The index query for a search text (the text inside LIKE's "%...%", its "%"
// and "_" wildcards included): every run of three or more characters between
// wildcards, as its trigrams. Nothing when there is no such run.
std::optional<std::string> search_index_query(std::string_view text);

}  // namespace keldra

#pragma once
// The tokenizer of the search index: the bigrams and trigrams of a text as
// LIKE sees its characters (bigrams for searches of two characters, which no
// trigram serves). Characters are read as SQLite's LIKE reads them (a broken
// UTF-8 sequence is one character, U+FFFD where LIKE makes it so) and only
// ASCII letters are folded, as LIKE folds them; so every text LIKE finds holds
// the n-grams of the search text, and a text holding the one n-gram of a
// search of two or three characters is one that LIKE finds (except for
// characters that read as U+FFFD or past U+10FFFF: they share one token).
// A document gives each n-gram once: the index keeps no positions, and most
// of an event's n-grams repeat in its columns.
// A document is its columns' byte lengths in decimal, each followed by ',',
// the last by ':', then the columns' texts one after another; each column is
// read to its end or its first NUL, as LIKE reads it, and no n-gram spans
// two columns.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/result.h"
#include "gameplay/store/sqlite.h"

namespace keldra {

// The tokenizer's name in the index.
inline constexpr const char* kSearchTokenizerName = "like_ngram";
// Its name in the indexes of earlier layouts, from when it gave trigrams
// alone: known only so that such an index can be opened to be dropped.
inline constexpr const char* kEarlierSearchTokenizerName = "like_trigram";

// Makes the tokenizer known to this connection under both names; every
// connection that reads or changes the index needs it.
Status register_search_tokenizer(Connection& db);

// The character that starts at `i`, as LIKE reads it and the tokenizer
// folds it; `i` moves past it.
std::uint32_t read_like_character(std::string_view text, std::size_t& i);

}  // namespace keldra

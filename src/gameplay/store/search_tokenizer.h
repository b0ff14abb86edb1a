#pragma once
// The tokenizer of the search index: the trigrams of a text as LIKE sees its
// characters. Characters are read as SQLite's LIKE reads them (a broken UTF-8
// sequence is one character, U+FFFD where LIKE makes it so) and only ASCII
// letters are folded, as LIKE folds them; so every text LIKE finds holds the
// trigrams of the search text. A document gives each trigram once: the index
// keeps no positions, and most of an event's trigrams repeat in its columns.
// The unit separator (and NUL) end a run: no trigram spans two columns.

#include <cstddef>
#include <string_view>

#include "base/result.h"
#include "gameplay/store/sqlite.h"

namespace keldra {

inline constexpr const char* kSearchTokenizerName = "like_trigram";
inline constexpr char kSearchColumnSeparator = '\x1f';

// Makes the tokenizer known to this connection; every connection that reads
// or changes the index needs it.
Status register_search_tokenizer(Connection& db);

// The end of the character that starts at `i`, as LIKE reads it.
std::size_t like_character_end(std::string_view text, std::size_t i);

}  // namespace keldra

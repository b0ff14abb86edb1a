#include "gameplay/store/search_tokenizer.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

namespace keldra {
namespace {

// The value of a lead byte's own bits, as SQLite's UTF-8 reader takes them.
constexpr unsigned char kLeadBits[64] = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c,
    0x0d, 0x0e, 0x0f, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19,
    0x1a, 0x1b, 0x1c, 0x1d, 0x1e, 0x1f, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06,
    0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f, 0x00, 0x01, 0x02, 0x03,
    0x04, 0x05, 0x06, 0x07, 0x00, 0x01, 0x02, 0x03, 0x00, 0x01, 0x00, 0x00,
};

// One character as LIKE reads it, folded as LIKE folds it; `p` moves past it.
std::uint32_t read_character(const unsigned char*& p, const unsigned char* end) {
  std::uint32_t c = *p++;
  if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
  if (c < 0xC0) return c;
  c = kLeadBits[c - 0xC0];
  while (p < end && (*p & 0xC0) == 0x80) c = (c << 6) + (0x3F & *p++);
  if (c < 0x80 || (c & 0xFFFFF800) == 0xD800 || (c & 0xFFFFFFFE) == 0xFFFE) c = 0xFFFD;
  // past Unicode: one token for all of them, which only widens the candidates
  return c > 0x10FFFF ? 0xFFFD : c;
}

char* write_character(char* out, std::uint32_t c) {
  if (c < 0x80) {
    *out++ = static_cast<char>(c);
  } else if (c < 0x800) {
    *out++ = static_cast<char>(0xC0 | (c >> 6));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *out++ = static_cast<char>(0xE0 | (c >> 12));
    *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | (c >> 18));
    *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// The n-grams given for the document being tokenized: an open-addressed set
// of their characters packed in 64 bits (a trigram in 63, a bigram with the
// top bit set), emptied by moving on a mark.
class NgramSet {
 public:
  void start(std::size_t characters) {
    std::size_t want = 256;
    while (want < 4 * characters) want *= 2;  // a bigram and a trigram per character
    if (want > keys_.size()) {
      keys_.assign(want, 0);
      marks_.assign(want, 0);
      mark_ = 0;
    }
    if (++mark_ == 0) {  // wrapped: old marks could read as current
      std::fill(marks_.begin(), marks_.end(), 0);
      mark_ = 1;
    }
  }
  // true the first time a key is seen in the document
  bool insert(std::uint64_t key) {
    const std::size_t mask = keys_.size() - 1;
    for (std::size_t i = (key * 0x9E3779B97F4A7C15ull) >> 32 & mask;; i = (i + 1) & mask) {
      if (marks_[i] != mark_) {
        marks_[i] = mark_;
        keys_[i] = key;
        return true;
      }
      if (keys_[i] == key) return false;
    }
  }

 private:
  std::vector<std::uint64_t> keys_;
  std::vector<std::uint32_t> marks_;
  std::uint32_t mark_ = 0;
};

struct Tokenizer {
  NgramSet seen;
};

int create_tokenizer(void*, const char**, int, Fts5Tokenizer** out) {
  auto* t = new (std::nothrow) Tokenizer;
  *out = reinterpret_cast<Fts5Tokenizer*>(t);
  return t ? SQLITE_OK : SQLITE_NOMEM;
}

void delete_tokenizer(Fts5Tokenizer* t) { delete reinterpret_cast<Tokenizer*>(t); }

using TokenCallback = int (*)(void*, int, const char*, int, int, int);

// Characters of a text as LIKE reads them.
std::size_t character_count(const unsigned char* p, const unsigned char* end) {
  std::size_t n = 0;
  for (; p < end; ++n) read_character(p, end);
  return n;
}

// The n-grams of one text, given to FTS5.
class NgramWriter {
 public:
  NgramWriter(Tokenizer* t, bool document, void* context, TokenCallback token,
              const unsigned char* begin)
      : t_(t), document_(document), context_(context), token_(token), begin_(begin) {}

  // The n-grams of the characters from `p` up to `end` or a NUL, where LIKE
  // stops reading.
  int run(const unsigned char* p, const unsigned char* end, bool bigrams, bool trigrams) {
    std::uint64_t key = 0;  // the last three characters, 21 bits each
    int read = 0;           // characters read so far, up to 3
    while (p < end && *p != 0) {
      const int start = static_cast<int>(p - begin_);
      const std::uint32_t c = read_character(p, end);
      key = (key << 21 | c) & kTrigramMask;
      chars_[0] = chars_[1], chars_[1] = chars_[2], chars_[2] = c;
      starts_[0] = starts_[1], starts_[1] = starts_[2], starts_[2] = start;
      if (read < 3) ++read;
      const int stop = static_cast<int>(p - begin_);
      if (read >= 2 && bigrams)
        if (const int rc = give(2, kBigramFlag | (key & kBigramMask), stop); rc != SQLITE_OK)
          return rc;
      if (read == 3 && trigrams)
        if (const int rc = give(3, key, stop); rc != SQLITE_OK) return rc;
    }
    return SQLITE_OK;
  }

 private:
  static constexpr std::uint64_t kTrigramMask = (std::uint64_t{1} << 63) - 1;
  static constexpr std::uint64_t kBigramMask = (std::uint64_t{1} << 42) - 1;
  static constexpr std::uint64_t kBigramFlag = std::uint64_t{1} << 63;

  // the last n characters as one token, unless the document gave it already
  int give(int n, std::uint64_t ngram, int stop) {
    if (document_ && !t_->seen.insert(ngram)) return SQLITE_OK;
    char buffer[12];
    char* out = buffer;
    for (int i = 3 - n; i < 3; ++i) out = write_character(out, chars_[i]);
    return token_(context_, 0, buffer, static_cast<int>(out - buffer), starts_[3 - n], stop);
  }

  Tokenizer* t_;
  bool document_;
  void* context_;
  TokenCallback token_;
  const unsigned char* begin_;
  std::uint32_t chars_[3] = {0, 0, 0};
  int starts_[3] = {0, 0, 0};
};

// The byte lengths heading a document, each followed by ',', the last by ':';
// `p` moves past them. Empty when the header is broken.
std::vector<std::size_t> column_lengths(const unsigned char*& p, const unsigned char* end) {
  std::vector<std::size_t> lengths;
  std::size_t n = 0;
  bool digits = false;
  for (const unsigned char* q = p; q < end; ++q) {
    if (*q >= '0' && *q <= '9') {
      n = n * 10 + (*q - '0');
      digits = true;
      continue;
    }
    if (!digits || (*q != ',' && *q != ':')) break;
    lengths.push_back(n);
    n = 0;
    digits = false;
    if (*q == ':') {
      p = q + 1;
      return lengths;
    }
  }
  return {};
}

int tokenize(Fts5Tokenizer* self, void* context, int flags, const char* text, int size,
             TokenCallback token) {
  auto* t = reinterpret_cast<Tokenizer*>(self);
  const auto* begin = reinterpret_cast<const unsigned char*>(text);
  const auto* end = begin + (size > 0 ? size : 0);
  if (!(flags & FTS5_TOKENIZE_DOCUMENT)) {
    // A query phrase is one n-gram (search_index_query): two characters are
    // a bigram, any other number gives trigrams.
    const bool pair = character_count(begin, end) == 2;
    return NgramWriter(t, false, context, token, begin).run(begin, end, pair, !pair);
  }
  t->seen.start(static_cast<std::size_t>(size));
  NgramWriter writer(t, true, context, token, begin);
  const unsigned char* p = begin;
  const std::vector<std::size_t> lengths = column_lengths(p, end);
  if (lengths.empty()) return writer.run(begin, end, true, true);  // not one of ours
  for (std::size_t length : lengths) {
    const unsigned char* column_end = static_cast<std::size_t>(end - p) < length ? end : p + length;
    if (const int rc = writer.run(p, column_end, true, true); rc != SQLITE_OK) return rc;
    p = column_end;
  }
  return SQLITE_OK;
}

}  // namespace

Status register_search_tokenizer(Connection& db) {
  // the statement hands the module's pointer over as it runs
  fts5_api* api = nullptr;
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db.get(), "SELECT fts5(?1)", -1, &raw, nullptr) != SQLITE_OK)
    return Error{db.error_text()};
  sqlite3_bind_pointer(raw, 1, &api, "fts5_api_ptr", nullptr);
  sqlite3_step(raw);
  sqlite3_finalize(raw);
  if (!api || api->iVersion < 2) return Error{"The full-text search module is missing."};
  fts5_tokenizer tokenizer{create_tokenizer, delete_tokenizer, tokenize};
  for (const char* name : {kSearchTokenizerName, kEarlierSearchTokenizerName})
    if (api->xCreateTokenizer(api, name, nullptr, &tokenizer, nullptr) != SQLITE_OK)
      return Error{db.error_text()};
  return {};
}

std::uint32_t read_like_character(std::string_view text, std::size_t& i) {
  const auto* begin = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char* p = begin + i;
  const std::uint32_t c = read_character(p, begin + text.size());
  i = static_cast<std::size_t>(p - begin);
  return c;
}

}  // namespace keldra

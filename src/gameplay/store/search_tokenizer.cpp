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

// The trigrams given for the document being tokenized: an open-addressed set
// of the three characters packed in 63 bits, emptied by moving on a mark.
class TrigramSet {
 public:
  void start(std::size_t characters) {
    std::size_t want = 256;
    while (want < 2 * characters) want *= 2;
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
  TrigramSet seen;
};

int create_tokenizer(void*, const char**, int, Fts5Tokenizer** out) {
  auto* t = new (std::nothrow) Tokenizer;
  *out = reinterpret_cast<Fts5Tokenizer*>(t);
  return t ? SQLITE_OK : SQLITE_NOMEM;
}

void delete_tokenizer(Fts5Tokenizer* t) { delete reinterpret_cast<Tokenizer*>(t); }

using TokenCallback = int (*)(void*, int, const char*, int, int, int);

int tokenize(Fts5Tokenizer* self, void* context, int flags, const char* text, int size,
             TokenCallback token) {
  auto* t = reinterpret_cast<Tokenizer*>(self);
  const bool document = (flags & FTS5_TOKENIZE_DOCUMENT) != 0;
  if (document) t->seen.start(static_cast<std::size_t>(size));
  const auto* begin = reinterpret_cast<const unsigned char*>(text);
  const auto* end = begin + (size > 0 ? size : 0);
  constexpr std::uint64_t kKeyMask = (std::uint64_t{1} << 63) - 1;
  std::uint64_t key = 0;  // the last three characters, 21 bits each
  std::uint32_t chars[3] = {0, 0, 0};
  int starts[3] = {0, 0, 0};
  int run = 0;  // characters of the current run, up to 3
  for (const unsigned char* p = begin; p < end;) {
    if (*p == static_cast<unsigned char>(kSearchColumnSeparator) || *p == 0) {
      ++p;
      run = 0;
      continue;
    }
    const int start = static_cast<int>(p - begin);
    const std::uint32_t c = read_character(p, end);
    key = (key << 21 | c) & kKeyMask;
    chars[0] = chars[1], chars[1] = chars[2], chars[2] = c;
    starts[0] = starts[1], starts[1] = starts[2], starts[2] = start;
    if (run < 3 && ++run < 3) continue;
    if (document && !t->seen.insert(key)) continue;
    char buffer[12];
    char* out = buffer;
    if ((chars[0] | chars[1] | chars[2]) < 0x80) {
      for (std::uint32_t ch : chars) *out++ = static_cast<char>(ch);
    } else {
      for (std::uint32_t ch : chars) out = write_character(out, ch);
    }
    const int rc = token(context, 0, buffer, static_cast<int>(out - buffer), starts[0],
                         static_cast<int>(p - begin));
    if (rc != SQLITE_OK) return rc;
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
  if (api->xCreateTokenizer(api, kSearchTokenizerName, nullptr, &tokenizer, nullptr) != SQLITE_OK)
    return Error{db.error_text()};
  return {};
}

std::size_t like_character_end(std::string_view text, std::size_t i) {
  if (static_cast<unsigned char>(text[i++]) < 0xC0) return i;
  while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
  return i;
}

}  // namespace keldra

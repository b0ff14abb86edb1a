/*
 * UTF-8 and ASCII text helpers: validation and lossy repair, character counts and truncation,
 * white-space trimming and tokens, a fast substring search, ASCII lowering, strict decimal parsing
 * and RFC 3339 UTC time text. Validation and repair share sequence_at, which checks one sequence
 * against the well-formed UTF-8 byte ranges; the white-space helpers share decode_at, which
 * decodes without checking. find_bytes and ascii_lower work 16 bytes a step with SSE2 when the
 * build has it, and finish byte by byte.
 */
#include "base/text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace keldra {
namespace {

// The bytes appended in place of each ill-formed subpart.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the well-formed sequence at bytes[i], or 0 with `bad` set to the
// length of the maximal ill-formed subpart to replace.
std::size_t sequence_at(std::string_view bytes, std::size_t i, std::size_t* bad) {
  const auto b = static_cast<unsigned char>(bytes[i]);
  if (b < 0x80) return 1;
  std::size_t len;
  unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
  // C0 and C1 are refused as lead bytes, since they could only start overlong two-byte forms.
  if (b >= 0xC2 && b <= 0xDF) {
    len = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    len = 3;
    // E0 needs a second byte of A0 or more to refuse overlong three-byte forms; ED caps it at 9F
    // to refuse surrogates.
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4;
    // F0 refuses overlong four-byte forms; F4 caps the second byte at 8F so nothing passes
    // U+10FFFF.
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
  } else {
    *bad = 1;
    return 0;
  }
  for (std::size_t k = 1; k < len; ++k) {
    if (i + k >= bytes.size()) {
      *bad = k;
      return 0;
    }
    const auto c = static_cast<unsigned char>(bytes[i + k]);
    // Only the second byte has the narrowed range; later ones may be any continuation byte.
    const bool in_range = k == 1 ? (c >= lo && c <= hi) : (c >= 0x80 && c <= 0xBF);
    if (!in_range) {
      *bad = k;
      return 0;
    }
  }
  return len;
}

char32_t decode_at(std::string_view s, std::size_t i, std::size_t* len) {
  const auto b = static_cast<unsigned char>(s[i]);
  if (b < 0x80) {
    *len = 1;
    return b;
  }
  std::size_t n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
  // 0x7F >> n keeps the lead byte's payload bits: for n = 3 the mask 0x0F keeps the low four bits
  // of 1110xxxx.
  char32_t cp = b & (0x7F >> n);
  for (std::size_t k = 1; k < n && i + k < s.size(); ++k) cp = (cp << 6) | (s[i + k] & 0x3F);
  *len = n;
  return cp;
}

}  // namespace

bool is_white_space(char32_t c) {
  if (c < 0x80) return c == 0x20 || (c >= 0x09 && c <= 0x0D);
  // The ranges must be sorted: the first range ending at or past c decides, and c is white only if
  // it is also at or past that range's start.
  for (const auto& [first, last] : kWhiteSpaceRanges)
    if (c <= last) return c >= first;
  return false;
}

std::size_t white_space_at(std::string_view text, std::size_t i) {
  std::size_t len;
  return is_white_space(decode_at(text, i, &len)) ? len : 0;
}

bool is_valid_utf8(std::string_view bytes) {
  std::size_t i = 0, bad = 0;
  while (i < bytes.size()) {
    // most of a game log is ASCII: skip it eight bytes at a time
    while (i + 8 <= bytes.size()) {
      std::uint64_t word;
      std::memcpy(&word, bytes.data() + i, 8);
      // Any byte with its high bit set ends the fast step; the byte-wise path below handles it.
      if (word & 0x8080808080808080ull) break;
      i += 8;
    }
    if (i >= bytes.size()) break;
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    const std::size_t len = sequence_at(bytes, i, &bad);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

std::string decode_lossy(std::string_view bytes) {
  // Valid input is copied unchanged, without the walk below.
  if (is_valid_utf8(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() + 8);
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t bad = 0;
    const std::size_t len = sequence_at(bytes, i, &bad);
    if (len) {
      out.append(bytes.substr(i, len));
      i += len;
    } else {
      out.append(kReplacement);
      // Skips the whole maximal subpart, so E2 82 41 gives one replacement followed by 'A'.
      i += bad;
    }
  }
  return out;
}

std::size_t count_chars(std::string_view text) {
  std::size_t n = 0;
  // Counts bytes that are not continuation bytes (10xxxxxx): one per character in valid UTF-8.
  for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

std::string truncate_chars(std::string_view text, std::size_t n) {
  // A byte size of at most n already means at most n characters, so the count is skipped.
  if (text.size() <= n || count_chars(text) <= n) return std::string(text);
  // Keeps n - 3 characters so the result with "..." is n long; e.g. n = 10 on a 12-character text
  // keeps 7.
  const std::size_t keep = n - 3;
  std::size_t chars = 0, i = 0;
  for (; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      // Breaks at the lead byte of the first character not kept, so the cut never splits a
      // multibyte sequence.
      if (chars == keep) break;
      ++chars;
    }
  }
  std::string out(text.substr(0, i));
  out += "...";
  return out;
}

std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t len;
    if (!is_white_space(decode_at(text, begin, &len))) break;
    begin += len;
  }
  std::size_t end = text.size();
  while (end > begin) {
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    std::size_t len;
    if (!is_white_space(decode_at(text, start, &len))) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

std::string_view first_token(std::string_view text) {
  text = trim_white_space(text);
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t len;
    if (is_white_space(decode_at(text, i, &len))) break;
    i += len;
  }
  return text.substr(0, i);
}

std::size_t find_bytes(std::string_view text, std::string_view needle, std::size_t from) {
  const std::size_t n = needle.size();
  // Also refuses a start past the end and a needle longer than what remains.
  if (from > text.size() || text.size() - from < n) return std::string_view::npos;
  if (n < 2) return text.find(needle, from);
  // The first byte and the last that is no space (the commonest byte of a
  // line) are compared before the whole needle.
  std::size_t back = n - 1;
  while (back > 1 && needle[back] == ' ') --back;
  const char* data = text.data();
  // E.g. a 20-byte text and a 5-byte needle give end = 16: starts 0 to 15.
  const std::size_t end = text.size() - n + 1;  // past the last possible start
  auto whole_at = [&](std::size_t at) { return std::memcmp(data + at, needle.data(), n) == 0; };
  std::size_t i = from;
#if defined(__SSE2__)
  // Both bytes compared at 16 starts at once; the last step overlaps the one
  // before, so no start is left to the byte-by-byte loop.
  if (end - i >= 16) {
    const __m128i first = _mm_set1_epi8(needle.front());
    const __m128i other = _mm_set1_epi8(needle[back]);
    auto step = [&](std::size_t at) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
      // at <= end - 16 and back <= n - 1 keep both 16-byte loads inside the text.
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at + back));
      auto mask = static_cast<unsigned>(
          _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, other))));
      // Each set bit is a start where both bytes match; the lowest is tried first, so the earliest
      // match is returned.
      for (; mask != 0; mask &= mask - 1) {
        const std::size_t start = at + static_cast<std::size_t>(__builtin_ctz(mask));
        if (whole_at(start)) return start;
      }
      return std::string_view::npos;
    };
    // Stopping at i + 16 < end leaves the last block to step(end - 16); starts it repeats were
    // already checked and held no match.
    for (; i + 16 < end; i += 16)
      if (const std::size_t found = step(i); found != std::string_view::npos) return found;
    return step(end - 16);
  }
#endif
  for (; i < end; ++i)
    if (data[i] == needle.front() && data[i + back] == needle[back] && whole_at(i)) return i;
  return std::string_view::npos;
}

bool all_ascii_digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  char* c = out.data();
  const std::size_t n = out.size();
  std::size_t i = 0;
#if defined(__SSE2__)
  // 16 bytes a step: lines are long, and every line is lowered once.
  const __m128i before_a = _mm_set1_epi8('A' - 1), after_z = _mm_set1_epi8('Z' + 1);
  const __m128i bit = _mm_set1_epi8(0x20);
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + i));
    // signed compares: bytes of 0x80 and above are negative, so never capitals
    const __m128i upper = _mm_and_si128(_mm_cmpgt_epi8(v, before_a), _mm_cmplt_epi8(v, after_z));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(c + i), _mm_or_si128(v, _mm_and_si128(upper, bit)));
  }
#endif
  for (; i < n; ++i) {
    const auto u = static_cast<unsigned char>(c[i]);
    // As unsigned char, u - 'A' is below 26 only for 'A' to 'Z'; every other byte wraps to 26 or
    // more and is left as it is.
    c[i] = static_cast<char>(u | (static_cast<unsigned char>(u - 'A') < 26u ? 0x20 : 0));
  }
  return out;
}

std::optional<double> parse_decimal(std::string_view text) {
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    // One leading '+' is accepted, which from_chars refuses; "++" and "+-" are still refused.
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) return std::nullopt;
  }
  // from_chars would also take "nan(...)", which is not a plain decimal number
  if (text.empty() || text.find('(') != std::string_view::npos) return std::nullopt;
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Leading or trailing extra bytes, as in "1.5x" or " 2", refuse the whole text.
  if (end != text.data() + text.size()) return std::nullopt;
  if (ec == std::errc::result_out_of_range) {
    // Overflow and underflow still name a number: take the correctly rounded
    // infinity or zero from strtod in the C locale.
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", nullptr);
    // strtod_l needs a null-terminated string, which a string_view does not give.
    const std::string copy(text);
    return strtod_l(copy.c_str(), nullptr, c_locale);
  }
  if (ec != std::errc()) return std::nullopt;
  return value;
}

std::string rfc3339_utc(std::chrono::system_clock::time_point t) {
  using namespace std::chrono;
  const auto ns_total = duration_cast<nanoseconds>(t.time_since_epoch()).count();
  std::int64_t secs = ns_total / 1'000'000'000;
  std::int64_t ns = ns_total % 1'000'000'000;
  // Division truncates toward zero, so before the epoch the remainder is negative; borrowing a
  // second turns -1.5 s into secs = -2, ns = 500000000.
  if (ns < 0) {
    ns += 1'000'000'000;
    --secs;
  }
  return rfc3339_utc(secs, ns);
}

std::string rfc3339_utc(std::int64_t secs, std::int64_t ns) {
  const std::time_t tt = static_cast<std::time_t>(secs);
  std::tm tm{};
  gmtime_r(&tt, &tm);
  char buf[64];
  std::size_t len = std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
  std::string out(buf, len);
  if (ns != 0) {
    char frac[32];
    // Uses 3, 6 or 9 digits, the fewest that hold ns exactly: 250000000 gives .250 and 1500000
    // gives .001500.
    if (ns % 1'000'000 == 0)
      std::snprintf(frac, sizeof frac, ".%03lld", static_cast<long long>(ns / 1'000'000));
    else if (ns % 1'000 == 0)
      std::snprintf(frac, sizeof frac, ".%06lld", static_cast<long long>(ns / 1'000));
    else
      std::snprintf(frac, sizeof frac, ".%09lld", static_cast<long long>(ns));
    out += frac;
  }
  out += "+00:00";
  return out;
}

// Path bytes that are not valid UTF-8 are replaced, so the text is valid UTF-8 for display.
std::string path_text(const std::filesystem::path& path) { return decode_lossy(path.native()); }

}  // namespace keldra

#pragma once
// Unicode-aware text helpers over UTF-8 strings. Lengths count Unicode scalar
// values, never bytes.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace keldra {

// True when `bytes` is well-formed UTF-8.
bool is_valid_utf8(std::string_view bytes);

// `bytes` as UTF-8 with each ill-formed sequence replaced by U+FFFD (one per
// maximal ill-formed subpart, as the Unicode standard recommends).
std::string decode_lossy(std::string_view bytes);

// Number of Unicode scalar values in valid UTF-8 text.
std::size_t count_chars(std::string_view text);

// At most `n` characters: unchanged when it fits, else its first n - 3
// characters followed by "...". Never cuts inside a character. n >= 3.
std::string truncate_chars(std::string_view text, std::size_t n);

// Unicode's White_Space property as inclusive ranges, in order: the one list
// the text functions and the log patterns both read.
inline constexpr std::pair<char32_t, char32_t> kWhiteSpaceRanges[] = {
    {0x09, 0x0D},     {0x20, 0x20},     {0x85, 0x85},     {0xA0, 0xA0},     {0x1680, 0x1680},
    {0x2000, 0x200A}, {0x2028, 0x2029}, {0x202F, 0x202F}, {0x205F, 0x205F}, {0x3000, 0x3000},
};

bool is_white_space(char32_t c);

// Byte length of the White_Space character at byte `i` of valid UTF-8 text;
// 0 when the character there is not one.
std::size_t white_space_at(std::string_view text, std::size_t i);

// `text` without leading and trailing Unicode White_Space.
std::string_view trim_white_space(std::string_view text);

// First token of `text` separated by Unicode White_Space ("" when none).
std::string_view first_token(std::string_view text);

// Position of the first `needle` at or after byte `from`, or npos: as
// string_view::find, but 16 bytes a step, so a needle whose first letter is
// frequent (a digit, a capital) costs a short line little.
std::size_t find_bytes(std::string_view text, std::string_view needle, std::size_t from = 0);

// Copy with ASCII A-Z lowered; every other character unchanged.
std::string ascii_lower(std::string_view text);

// True when `text` is one or more ASCII digits and nothing else.
bool all_ascii_digits(std::string_view text);

// Locale-independent decimal number: optional sign, digits with optional
// fraction and exponent, or inf / infinity / nan in any letter case. The whole
// text must be the number.
std::optional<double> parse_decimal(std::string_view text);

// RFC 3339 in UTC: "YYYY-MM-DDTHH:MM:SS", a fraction of 3, 6 or 9 digits only
// when it is not zero, then "+00:00".
std::string rfc3339_utc(std::chrono::system_clock::time_point t);
// The same for seconds and nanoseconds (0..999,999,999) since 1970 in UTC, so
// that times past the clock's range (year 2262) can be written too.
std::string rfc3339_utc(std::int64_t seconds, std::int64_t nanos);

// The path as UTF-8 text, parts that are not valid UTF-8 as U+FFFD.
std::string path_text(const std::filesystem::path& path);

}  // namespace keldra

/*
 * Unit tests for the UTF-8 helpers in base/text.h, each checking one function against a table of
 * inputs or against a reference computed in the test. They cover lossy decoding together with
 * validation, truncation by character count, trimming and tokenizing by Unicode White_Space,
 * whole-text decimal parsing, and RFC 3339 output with the fewest fraction digits. They also
 * compare the stepped byte search with string_view::find, and ASCII lowering across every byte
 * value and start offset. The tests share no state; each builds its own inputs.
 */
#include "base/text.h"

#include <gtest/gtest.h>

#include <cmath>

namespace keldra {
namespace {

using namespace std::string_literals;

TEST(DecodeLossy, ReplacesEachIllFormedSubpart) {
  struct Case {
    std::string in, out;
  };
  // Overlong, surrogate and out-of-range sequences give one replacement per byte, because their
  // second byte is already outside what that lead byte allows; a truncated but otherwise valid
  // prefix is one subpart and gives one replacement. The s literal keeps the embedded NUL, which a
  // plain const char* would cut off.
  const Case cases[] = {
      {"plain ascii", "plain ascii"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"a\xFFz", "a\xEF\xBF\xBDz"},
      {"\xC3", "\xEF\xBF\xBD"},                      // truncated two-byte sequence
      {"\xE2\x82", "\xEF\xBF\xBD"},                  // one subpart, one replacement
      {"\xE0\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // overlong: every byte
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // > U+10FFFF
      {"\xF0\x9F\x9A\x80!", "\xF0\x9F\x9A\x80!"},
      {"x\0y"s, "x\0y"s},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decode_lossy(c.in), c.out);
    // Validity is derived rather than listed: the input must count as valid exactly when lossy
    // decoding leaves it unchanged.
    EXPECT_EQ(is_valid_utf8(c.in), c.in == c.out);
  }
}

TEST(TruncateChars, CountsCharactersNotBytes) {
  const std::string e_acute = "\xC3\xA9";
  std::string letters;
  // 180 two-byte characters make 360 bytes, so the unchanged result at n = 180 shows that
  // characters are counted, not bytes.
  for (int i = 0; i < 180; ++i) letters += e_acute;
  EXPECT_EQ(truncate_chars(letters, 180), letters);  // 360 bytes, 180 characters
  // One character over the limit: the result keeps n - 3 = 177 characters (354 bytes) plus three
  // dots, 180 characters in all.
  const std::string longer = letters + e_acute;
  const std::string cut = truncate_chars(longer, 180);
  EXPECT_EQ(count_chars(cut), 180u);
  EXPECT_EQ(cut, letters.substr(0, 177 * 2) + "...");
  EXPECT_EQ(truncate_chars(std::string(180, 'a'), 180), std::string(180, 'a'));
  EXPECT_EQ(truncate_chars(std::string(181, 'a'), 180), std::string(177, 'a') + "...");
  // Empty text with the smallest allowed n of 3 fits and comes back unchanged.
  EXPECT_EQ(truncate_chars("", 3), "");
}

TEST(TrimWhiteSpace, UsesUnicodeWhiteSpace) {
  // The inner space between x and y stays; only the ends are trimmed, multibyte white space
  // included.
  EXPECT_EQ(trim_white_space(" \t\r\n x y \xC2\xA0\xE3\x80\x80"), "x y");  // NBSP, ideographic space
  EXPECT_EQ(trim_white_space("\xE2\x80\x8B" "x"), "\xE2\x80\x8B" "x");  // zero-width space is no white space
  EXPECT_EQ(trim_white_space("   "), "");
  // The token ends at the first white space, so the comma and dot stay inside it; nothing here
  // parses the number.
  EXPECT_EQ(first_token("  1,250.50 aUEC"), "1,250.50");
  // Text made only of white space, multibyte included, gives an empty token.
  EXPECT_EQ(first_token(" \xE2\x80\x83 "), "");
}

TEST(ParseDecimal, IsLocaleIndependentAndWhole) {
  struct Case {
    const char* text;
    std::optional<double> value;
  };
  // 1e400 overflows and is expected as HUGE_VAL with its sign, and 1e-400 underflows to 0.0; both
  // are values, not failures. A leading space, a comma, hex and nan with a payload fail, since the
  // whole text must be the plain decimal form.
  const Case cases[] = {
      {"12", 12},        {"-3.5", -3.5},     {"+2", 2},           {"1e3", 1000},
      {"1.", 1},         {".5", 0.5},        {"1250.50", 1250.5}, {"1e400", HUGE_VAL},
      {"-1e400", -HUGE_VAL}, {"1e-400", 0.0}, {"", std::nullopt}, {"x5", std::nullopt},
      {"1.2.3", std::nullopt}, {"12abc", std::nullopt}, {"+-1", std::nullopt},
      {"0x10", std::nullopt}, {"nan(1)", std::nullopt}, {"1,5", std::nullopt},
      {" 1", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_decimal(c.text), c.value) << c.text;
  }
  // Infinity and NaN are checked by class, not equality, since NaN never compares equal;
  // value_or(0) makes a nullopt fail both checks.
  for (const char* word : {"inf", "INF", "Infinity", "-infinity"})
    EXPECT_TRUE(std::isinf(parse_decimal(word).value_or(0))) << word;
  for (const char* word : {"nan", "NaN", "-NAN"})
    EXPECT_TRUE(std::isnan(parse_decimal(word).value_or(0))) << word;
}

TEST(Rfc3339, WritesTheFewestFractionDigits) {
  using namespace std::chrono;
  // A whole-second base, so each added duration alone decides the fraction.
  const sys_seconds base = sys_days{2025y / July / 11} + 19h + 35min + 21s;
  EXPECT_EQ(rfc3339_utc(base), "2025-07-11T19:35:21+00:00");
  // 950 ms needs 3 digits, 950001 us needs 6, and 1 ns needs all 9 with leading zeros.
  EXPECT_EQ(rfc3339_utc(base + 950ms), "2025-07-11T19:35:21.950+00:00");
  EXPECT_EQ(rfc3339_utc(base + 950001us), "2025-07-11T19:35:21.950001+00:00");
  EXPECT_EQ(rfc3339_utc(base + 1ns), "2025-07-11T19:35:21.000000001+00:00");
  // Half a second before the epoch the second count is negative; the expected text counts the
  // fraction forward from the earlier whole second.
  EXPECT_EQ(rfc3339_utc(sys_days{1969y / December / 31} + 23h + 59min + 59s + 500ms),
            "1969-12-31T23:59:59.500+00:00");
}

// Against the plain search: every needle length, place and start, so each
// step of 16 and the overlapping last one are crossed, near misses included.
TEST(FindBytes, AgreesWithThePlainSearch) {
  std::string text;
  // 70 bytes cycling a 10-byte pattern with a two-byte character, so needles recur at many offsets
  // and straddle 16-byte steps.
  for (int i = 0; i < 70; ++i) text += "ab c\xC3\xA9 d e"[i % 10];
  for (const std::string& needle : {"a"s, "ab"s, "c "s, " d "s, "\xC3\xA9"s, "ab c\xC3\xA9 d eab"s, "zz"s,
                                    "b c\xC3\xA9 d eab c\xC3\xA9 d e"s}) {
    // Every prefix length and every start up to one past the end, where both searches must give
    // npos.
    for (std::size_t size = 0; size <= text.size(); ++size) {
      const std::string_view hay(text.data(), size);
      for (std::size_t from = 0; from <= size + 1; ++from)
        ASSERT_EQ(find_bytes(hay, needle, from), hay.find(needle, from)) << needle << " " << size << " " << from;
    }
  }
  std::string padded(100, 'x');
  // 100 bytes hold six full 16-byte steps, up to byte 96; a needle at 96 is reachable only by a
  // last step that overlaps the one before it.
  padded.replace(96, 3, "end");  // only in the overlapping last step
  EXPECT_EQ(find_bytes(padded, "end"), 96u);
}

TEST(AsciiLower, LowersOnlyAsciiCapitals) {
  std::string all;
  // 256 byte values plus 15 wrapped ones, so each start offset from 0 to 15 still covers every
  // value while shifting the data against the 16-byte stepping.
  for (int i = 0; i < 256 + 15; ++i) all.push_back(static_cast<char>(i % 256));
  std::string expected = all;
  for (char& c : expected)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  for (std::size_t at = 0; at < 16; ++at) EXPECT_EQ(ascii_lower(all.substr(at)), expected.substr(at)) << at;
}

}  // namespace
}  // namespace keldra

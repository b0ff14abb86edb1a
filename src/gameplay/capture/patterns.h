#pragma once
// The nine fixed patterns of the game log and the text functions built on them.
// Each pattern is PCRE2 (UTF + UCP, JIT), compiled once per process on first use
// and shared read-only afterwards. Subjects must be valid UTF-8.

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <pcre2.h>

namespace keldra {

// What every identity value, token and sensitive pair value becomes.
inline constexpr std::string_view kRedacted = "[redacted]";

// The characters the log rules name; ASCII only.
constexpr bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
// A word's: a pair's key is made of them, and a value stands whole when none
// touches it on either side.
constexpr bool is_word_char(char c) { return is_ascii_letter(c) || is_ascii_digit(c) || c == '_'; }
// A handle's: a word's and "-".
constexpr bool is_handle_char(char c) { return is_word_char(c) || c == '-'; }
// An ASCII letter in lower case; anything else as it is.
constexpr char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c | 0x20) : c; }

// Where the key of a key[value] pair whose "[" is at `open` starts: at the
// first letter of the word before it, never below `floor`; `open` when there
// is none.
constexpr std::size_t pair_key_start(std::string_view text, std::size_t open, std::size_t floor) {
  std::size_t start = open;
  while (start > floor && is_word_char(text[start - 1])) --start;
  while (start < open && !is_ascii_letter(text[start])) ++start;
  return start;
}

struct Span {
  std::size_t begin = std::string_view::npos;  // npos: the group took no part
  std::size_t end = std::string_view::npos;
  bool matched() const { return begin != std::string_view::npos; }
  std::string_view in(std::string_view subject) const {
    return matched() ? subject.substr(begin, end - begin) : std::string_view{};
  }
};

struct Match {
  Span whole;
  std::array<Span, 2> groups;  // groups 1 and 2
};

class Pattern {
 public:
  explicit Pattern(std::string_view source);
  ~Pattern();
  Pattern(const Pattern&) = delete;
  Pattern& operator=(const Pattern&) = delete;

  // Leftmost match starting at or after byte `from`. A match that would need
  // more than the match limit counts as no match, so no line can stall.
  std::optional<Match> find(std::string_view subject, std::size_t from = 0) const;
  // Match that starts exactly at byte `at`.
  std::optional<Match> match_at(std::string_view subject, std::size_t at) const;

 private:
  std::optional<Match> run(std::string_view subject, std::size_t from, uint32_t options) const;
  pcre2_code* code_;
};

const Pattern& event_name_regex();
const Pattern& timestamp_regex();
const Pattern& severity_regex();
const Pattern& detail_pair_regex();
const Pattern& notification_regex();
const Pattern& award_regex();
const Pattern& build_regex();
const Pattern& identity_regex();
const Pattern& auth_token_regex();

// Every detail pair key[value] of `text`, left to right, non-overlapping; calls
// fn(key, value, match) for each. Linear in the text's length.
template <class Fn>
void for_each_detail_pair(std::string_view text, Fn&& fn);

// Every match of `pattern` replaced by its group 1 followed by kRedacted.
// The identities beyond these two patterns: identity_redaction.h.
std::string redact(const Pattern& pattern, std::string_view text);

// Group 1 of timestamp_regex: the line's leading "<...>" text as written.
std::optional<std::string> parse_timestamp(std::string_view line);

// Build number from a log file name ("Game Build(123456) 01 Jan 25.log").
std::optional<std::string> build_for(const std::filesystem::path& path);

// In-game notification text of a line, trimmed and cut to 180 characters.
std::optional<std::string> notification_text(std::string_view line);

// An event name as title words: "CLocalPlayer::OnQuantumTravelStart" gives
// "On Quantum Travel Start".
std::string humanize(std::string_view event_name);

// --- implementation of the template above ---

namespace detail {
// Position of the pair whose "[" is the first one at or after `from` that can
// start a pair; npos when no pair remains.
std::optional<Match> next_detail_pair(std::string_view text, std::size_t from);
}  // namespace detail

template <class Fn>
void for_each_detail_pair(std::string_view text, Fn&& fn) {
  std::size_t from = 0;
  while (auto m = detail::next_detail_pair(text, from)) {
    fn(m->groups[0].in(text), m->groups[1].in(text), *m);
    from = m->whole.end;
  }
}

}  // namespace keldra

#include "gameplay/capture/patterns.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

#include "base/text.h"

namespace keldra {
namespace {

// Far above what any sane line needs; a pathological line gives up instead.
constexpr uint32_t kMatchLimit = 1'000'000;

struct MatchScratch {
  pcre2_match_data* data = pcre2_match_data_create(3, nullptr);
  pcre2_match_context* context = [] {
    pcre2_match_context* c = pcre2_match_context_create(nullptr);
    pcre2_set_match_limit(c, kMatchLimit);
    return c;
  }();
  ~MatchScratch() {
    pcre2_match_data_free(data);
    pcre2_match_context_free(context);
  }
};

MatchScratch& scratch() {
  thread_local MatchScratch s;
  return s;
}

// PCRE2's "\s" under UCP also takes U+180E, which Unicode no longer counts as
// White_Space. Each "\s" of a pattern becomes the White_Space list instead
// (its members alone inside a bracket class).
std::string with_white_space_class(std::string_view source) {
  std::string members;
  for (const auto& [first, last] : kWhiteSpaceRanges) {
    char range[40];
    if (first == last)
      std::snprintf(range, sizeof range, "\\x{%X}", static_cast<unsigned>(first));
    else
      std::snprintf(range, sizeof range, "\\x{%X}-\\x{%X}", static_cast<unsigned>(first),
                    static_cast<unsigned>(last));
    members += range;
  }
  std::string out;
  bool in_class = false;
  for (std::size_t i = 0; i < source.size(); ++i) {
    const char c = source[i];
    if (c == '\\' && i + 1 < source.size()) {
      if (source[i + 1] == 's')
        out += in_class ? members : "[" + members + "]";
      else
        out.append(source, i, 2);
      ++i;
      continue;
    }
    if (!in_class && c == '[') {
      in_class = true;
      out.push_back(c);
      if (i + 1 < source.size() && source[i + 1] == '^') out.push_back(source[++i]);
      if (i + 1 < source.size() && source[i + 1] == ']') out.push_back(source[++i]);  // a literal "]"
      continue;
    }
    if (in_class && c == ']') in_class = false;
    out.push_back(c);
  }
  return out;
}

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_key_char(char c) { return is_ascii_letter(c) || (c >= '0' && c <= '9') || c == '_'; }

}  // namespace

Pattern::Pattern(std::string_view source) {
  int error = 0;
  PCRE2_SIZE offset = 0;
  code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(source.data()), source.size(),
                        PCRE2_UTF | PCRE2_UCP, &error, &offset, nullptr);
  if (!code_) std::abort();  // the patterns are constants: this is a programming error
  pcre2_jit_compile(code_, PCRE2_JIT_COMPLETE);  // without JIT the interpreter still matches
}

Pattern::~Pattern() { pcre2_code_free(code_); }

std::optional<Match> Pattern::find(std::string_view subject, std::size_t from) const {
  return run(subject, from, 0);
}

std::optional<Match> Pattern::match_at(std::string_view subject, std::size_t at) const {
  return run(subject, at, PCRE2_ANCHORED);
}

std::optional<Match> Pattern::run(std::string_view subject, std::size_t from,
                                  uint32_t options) const {
  if (from > subject.size()) return std::nullopt;
  MatchScratch& s = scratch();
  const int rc = pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(),
                             from, options | PCRE2_NO_UTF_CHECK, s.data, s.context);
  if (rc <= 0) return std::nullopt;  // no match, or a limit was reached
  const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(s.data);
  Match m;
  m.whole = {ov[0], ov[1]};
  for (int g = 1; g < rc && g <= 2; ++g)
    if (ov[2 * g] != PCRE2_UNSET) m.groups[g - 1] = {ov[2 * g], ov[2 * g + 1]};
  return m;
}

#define KELDRA_PATTERN(name, source)                        \
  const Pattern& name() {                                   \
    static const Pattern p{with_white_space_class(source)}; \
    return p;                                               \
  }

KELDRA_PATTERN(event_name_regex, R"(^<[^>]+>\s*(?:\[[^\]]+\]\s*)?<([A-Za-z][A-Za-z0-9_:.-]+)>)")
KELDRA_PATTERN(timestamp_regex, R"(^<([^>]+)>)")
KELDRA_PATTERN(severity_regex, R"(^<[^>]+>\s*\[([^\]]+)\])")
KELDRA_PATTERN(detail_pair_regex, R"(([A-Za-z][A-Za-z0-9_]*)\[([^\]]*)\])")
KELDRA_PATTERN(notification_regex, R"(Added notification \"([^\"]+))")
KELDRA_PATTERN(award_regex, R"((?i)Awarded\s+([0-9,.]+)\s+aUEC)")
KELDRA_PATTERN(build_regex, R"(Build\((\d+)\))")
KELDRA_PATTERN(identity_regex,
               R"((?i)(sessionId|accountId|accountName|playerId|playerName|player)\[[^\]]*\])")
KELDRA_PATTERN(auth_token_regex, R"((?i)(auth(?:entication)?[_ -]?(?:token)?[=: ]+)[^\s,;]+)")
// Not a log pattern: the lower-to-upper letter step of humanize.
KELDRA_PATTERN(case_step_regex, R"(\p{Lowercase}\p{Uppercase})")

#undef KELDRA_PATTERN

namespace detail {

// A plain left-to-right search for the pair pattern rescans a long run of key
// letters from every letter in it. Every pair ends at a "]" and its key ends
// right before a "[", so only the first letter of the run before each "[" can
// start one: try the pattern there alone.
std::optional<Match> next_detail_pair(std::string_view text, std::size_t from) {
  const std::size_t last_close = text.rfind(']');
  if (last_close == std::string_view::npos || last_close < from) return std::nullopt;
  for (std::size_t open = text.find('[', from); open < last_close;
       open = text.find('[', open + 1)) {
    std::size_t start = open;
    while (start > from && is_key_char(text[start - 1])) --start;
    while (start < open && !is_ascii_letter(text[start])) ++start;
    if (start == open) continue;
    if (auto m = detail_pair_regex().match_at(text, start)) return m;
  }
  return std::nullopt;
}

}  // namespace detail

std::string redact(const Pattern& pattern, std::string_view text) {
  std::string out;
  std::size_t copied = 0;
  for (auto m = pattern.find(text); m; m = pattern.find(text, m->whole.end)) {
    out.append(text.substr(copied, m->whole.begin - copied));
    out.append(m->groups[0].in(text));
    out.append("[redacted]");
    copied = m->whole.end;
  }
  if (copied == 0) return std::string(text);
  out.append(text.substr(copied));
  return out;
}

namespace {

// playerGEID ends in "geid", so it needs no entry of its own.
constexpr std::string_view kIdentityWords[] = {"sessionid", "session",  "accountid",
                                               "accountname", "playerid", "playername",
                                               "player",    "geid",     "nickname"};

// Keys whose bracketed value may open with the owner's inventory id.
constexpr std::string_view kInventoryKeys[] = {"Inventory", "Source",          "SourceInventory",
                                               "inventoryID", "TargetInventory", "Target",
                                               "Data"};

// Shorter digit runs are counts and request numbers; the game's ids are longer.
constexpr std::size_t kIdDigits = 6;
constexpr std::size_t kUuidLength = 36;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alnum(char c) { return is_ascii_letter(c) || is_digit(c); }
bool is_hex(char c) { return is_digit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }
char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c | 0x20) : c; }

// `word` (small letters) ends at `end`, in any ASCII letter case.
bool ends_with_word(std::string_view text, std::size_t end, std::string_view word) {
  if (end < word.size()) return false;
  for (std::size_t k = 0; k < word.size(); ++k)
    if (fold(text[end - word.size() + k]) != word[k]) return false;
  return true;
}

bool is_word(std::string_view text, std::string_view word) {
  return text.size() == word.size() && ends_with_word(text, text.size(), word);
}

bool has_at(std::string_view text, std::size_t at, std::string_view literal) {
  return at <= text.size() && text.substr(at).starts_with(literal);
}

bool identity_word_ends_at(std::string_view text, std::size_t end) {
  if (end == 0) return false;
  switch (text[end - 1] | 0x20) {  // the last letters of the words
    case 'd': case 'e': case 'n': case 'r': break;
    default: return false;
  }
  for (std::string_view word : kIdentityWords)
    if (ends_with_word(text, end, word)) return true;
  return false;
}

bool is_inventory_key(std::string_view key) {
  for (std::string_view k : kInventoryKeys)
    if (key == k) return true;
  return false;
}

// End of the run of digits at `at` when it has `min` digits or more, else npos.
std::size_t digits_end(std::string_view text, std::size_t at, std::size_t min) {
  std::size_t end = at;
  while (end < text.size() && is_digit(text[end])) ++end;
  return end - at >= min ? end : std::string_view::npos;
}

// A digit id at `at` that is a whole word, not the head of a longer one.
std::size_t id_end(std::string_view text, std::size_t at) {
  const std::size_t end = digits_end(text, at, kIdDigits);
  if (end == std::string_view::npos || (end < text.size() && is_alnum(text[end])))
    return std::string_view::npos;
  return end;
}

bool is_uuid_at(std::string_view text, std::size_t at) {
  if (text.size() - at < kUuidLength) return false;
  for (std::size_t k = 0; k < kUuidLength; ++k) {
    const bool dash = k == 8 || k == 13 || k == 18 || k == 23;
    if (dash ? text[at + k] != '-' : !is_hex(text[at + k])) return false;
  }
  return at + kUuidLength == text.size() || !is_alnum(text[at + kUuidLength]);
}

// The next `c` at or after a position that only grows between calls; an
// answer is reused until the position passes it, so all searches together
// read the text once.
class NextOf {
 public:
  NextOf(std::string_view text, char c) : text_(text), c_(c) {}
  std::size_t operator()(std::size_t from) {
    if (!known_ || (at_ != std::string_view::npos && at_ < from)) {
      at_ = text_.find(c_, from);
      known_ = true;
    }
    return at_;
  }

 private:
  std::string_view text_;
  char c_;
  std::size_t at_ = std::string_view::npos;
  bool known_ = false;
};

// The characters after which an identity value can start: most characters
// of a line cost the pass one look-up.
constexpr auto kSeparators = [] {
  std::array<bool, 256> is{};
  for (unsigned char c : {'=', ':', ' ', '['}) is[c] = true;
  return is;
}();

// One left-to-right pass that replaces every identity value of a text. Each
// check looks at the characters next to one separator; the few that look
// further (a quoted name, a run of " - " pairs) never read a part twice.
class IdentityScan {
 public:
  // `identity_words`: also the values after the identity words, which only
  // the line itself is searched for.
  IdentityScan(std::string_view text, bool identity_words)
      : text_(text), identity_words_(identity_words) {}

  // `leading_id`: the text is the bracketed value of an inventory key.
  std::string run(bool leading_id) {
    if (leading_id)
      if (const std::size_t end = id_end(text_, 0); end != std::string_view::npos) replace({0, end});
    for (std::size_t i = copied_; i < text_.size(); ++i) {
      const char c = text_[i];
      if (!kSeparators[static_cast<unsigned char>(c)]) continue;
      if (c == '[') {
        if (at_open_bracket(i)) i = copied_ - 1;
        continue;
      }
      Span value;
      if (identity_words_ && identity_word_ends_at(text_, i)) value = after_word(i);
      if (!value.matched() && c != '=') value = c == ':' ? after_colon(i) : after_name(i);
      if (!value.matched()) continue;
      replace(value);
      i = value.end - 1;
    }
    if (copied_ == 0) return std::string(text_);
    out_.append(text_.substr(copied_));
    return std::move(out_);
  }

 private:
  void replace(Span value) {
    out_.append(text_.substr(copied_, value.begin - copied_));
    out_.append("[redacted]");
    copied_ = value.end;
  }

  // A value after "=" or ": " at `at`: quoted, else up to White_Space, "," or ";".
  Span value_at(std::size_t at) {
    if (at >= text_.size()) return {};
    if (text_[at] == '"' || text_[at] == '\'') {
      const std::size_t close = (text_[at] == '"' ? double_quote_ : single_quote_)(at + 1);
      if (close != std::string_view::npos) {
        if (close == at + 1) return {};  // an empty value: nothing to hide
        return {at + 1, close};
      }
    }
    std::size_t end = at;
    while (end < text_.size() && text_[end] != ',' && text_[end] != ';' &&
           !white_space_at(text_, end)) {
      ++end;
      while (end < text_.size() && (static_cast<unsigned char>(text_[end]) & 0xC0) == 0x80) ++end;
    }
    if (end == at) return {};
    return {at, end};
  }

  // What is replaced after an identity word that ends at `sep`.
  Span after_word(std::size_t sep) {
    const std::size_t next = sep + 1;
    switch (text_[sep]) {
      case '=':
        return value_at(next);
      case ':': {
        if (next < text_.size() && text_[next] == ':') return {};  // a "::" scope, as in CPlayer::Foo
        std::size_t at = next;
        while (at < text_.size() && text_[at] == ' ') ++at;
        return value_at(at);
      }
      case ' ':
        if (next >= text_.size()) return {};
        if (text_[next] == '[') {
          const std::size_t close = close_bracket_(next + 1);
          if (close == std::string_view::npos) return {};
          return {next, close + 1};  // brackets and all, as key[value] pairs are
        }
        if (is_digit(text_[next])) return {next, digits_end(text_, next, 1)};
        return {};
      default:
        return {};
    }
  }

  // The account id of a URN (account:integer:<digits>) and the session id of
  // the process start (Local: <uuid>).
  Span after_colon(std::size_t colon) {
    if (colon == 0) return {};
    const char last = fold(text_[colon - 1]);
    if (last == 'r' && ends_with_word(text_, colon, "account:integer")) {
      const std::size_t end = digits_end(text_, colon + 1, 1);
      if (end != std::string_view::npos) return {colon + 1, end};
    }
    if (last == 'l' && colon >= 5 && text_.substr(colon - 5, 5) == "Local" && has_at(text_, colon + 1, " ") &&
        is_uuid_at(text_, colon + 2))
      return {colon + 2, colon + 2 + kUuidLength};
    return {};
  }

  // The handle of "name <handle>" among " - "-separated pairs that also hold
  // the account's geid or accountId.
  Span after_name(std::size_t space) {
    if (space < 4 || fold(text_[space - 1]) != 'e' || !ends_with_word(text_, space, "name")) return {};
    const std::size_t key = space - 4;
    if (key > 0 && text_[key - 1] != ' ') return {};
    const Span value = value_at(space + 1);
    if (!value.matched()) return {};
    const bool quoted = value.begin == space + 2;
    if (!in_account_pairs(key, value.end + (quoted ? 1 : 0))) return {};
    return value;
  }

  // Whether the " - " run of "key value" pairs around the pair [key, end)
  // holds a geid or accountId key. A run is walked once: later names in it
  // reuse the answer, and no walk goes back into a run already walked.
  bool in_account_pairs(std::size_t key, std::size_t end) {
    if (key >= run_.begin && key < run_.end) return run_.holds;
    auto word_start = [&](std::size_t at) {
      while (at > 0 && text_[at - 1] != ' ') --at;
      return at;
    };
    auto word_end = [&](std::size_t at) {
      while (at < text_.size() && text_[at] != ' ') ++at;
      return at;
    };
    auto is_account_key = [](std::string_view k) { return is_word(k, "geid") || is_word(k, "accountid"); };
    bool holds = false;
    const std::size_t floor = run_.end == std::string_view::npos ? 0 : run_.end;
    std::size_t begin = key;
    while (begin >= floor + 3 && has_at(text_, begin - 3, " - ")) {
      const std::size_t value_begin = word_start(begin - 3);
      if (value_begin == begin - 3 || value_begin <= floor) break;
      const std::size_t key_begin = word_start(value_begin - 1);
      if (key_begin == value_begin - 1 || key_begin < floor) break;
      holds = holds || is_account_key(text_.substr(key_begin, value_begin - 1 - key_begin));
      begin = key_begin;
    }
    while (has_at(text_, end, " - ")) {
      const std::size_t key_begin = end + 3, key_end = word_end(key_begin);
      if (key_end == key_begin || key_end == text_.size()) break;
      const std::size_t value_end = word_end(key_end + 1);
      if (value_end == key_end + 1) break;
      holds = holds || is_account_key(text_.substr(key_begin, key_end - key_begin));
      end = value_end;
    }
    run_ = {begin, end, holds};
    return holds;
  }

  // The bracketed digit ids: opening an inventory key's value (the digits
  // only), after a quoted name (the name too) and after a redacted value.
  bool at_open_bracket(std::size_t open) {
    if (open + 1 >= text_.size() || !is_digit(text_[open + 1])) return false;
    if (open > 0 && is_key_char(text_[open - 1])) {
      std::size_t start = open;
      while (start > 0 && is_key_char(text_[start - 1])) --start;
      while (start < open && !is_ascii_letter(text_[start])) ++start;
      if (!is_inventory_key(text_.substr(start, open - start))) return false;
      const std::size_t end = id_end(text_, open + 1);
      if (end == std::string_view::npos) return false;
      replace({open + 1, end});
      return true;
    }
    const std::size_t end = digits_end(text_, open + 1, kIdDigits);
    if (end == std::string_view::npos || !has_at(text_, end, "]") || open < 2 || text_[open - 1] != ' ')
      return false;
    const Span id{open, end + 1};
    constexpr std::string_view kRedacted = "[redacted] ";
    if ((copied_ > 0 && copied_ == open - 1) ||
        (open >= kRedacted.size() && copied_ <= open - kRedacted.size() &&
         text_.substr(open - kRedacted.size(), kRedacted.size()) == kRedacted)) {
      replace(id);
      return true;
    }
    const char quote = text_[open - 2];
    if ((quote != '\'' && quote != '"') || open < 3) return false;
    const std::size_t name_open = text_.rfind(quote, open - 3);
    if (name_open == std::string_view::npos || name_open + 1 == open - 2) return false;
    const std::size_t name_begin = std::max(name_open + 1, copied_);
    if (name_begin < open - 2) replace({name_begin, open - 2});
    replace(id);
    return true;
  }

  struct Run {
    std::size_t begin = std::string_view::npos, end = std::string_view::npos;
    bool holds = false;
  };

  std::string_view text_;
  bool identity_words_;
  NextOf double_quote_{text_, '"'}, single_quote_{text_, '\''}, close_bracket_{text_, ']'};
  std::string out_;
  std::size_t copied_ = 0;
  Run run_;
};

}  // namespace

std::string redact_identity_forms(std::string_view text) {
  return IdentityScan(text, true).run(false);
}

std::string redact_detail_value(std::string_view key, std::string_view value) {
  return IdentityScan(value, false).run(is_inventory_key(key));
}

std::optional<std::string> parse_timestamp(std::string_view line) {
  auto m = timestamp_regex().find(line);
  if (!m) return std::nullopt;
  return std::string(m->groups[0].in(line));
}

std::optional<std::string> build_for(const std::filesystem::path& path) {
  const std::string name = decode_lossy(path.filename().native());
  if (name.empty()) return std::nullopt;
  auto m = build_regex().find(name);
  if (!m) return std::nullopt;
  return std::string(m->groups[0].in(name));
}

std::optional<std::string> notification_text(std::string_view line) {
  auto m = notification_regex().find(line);
  if (!m) return std::nullopt;
  return truncate_chars(trim_white_space(m->groups[0].in(line)), 180);
}

std::string humanize(std::string_view event_name) {
  std::string_view tail = event_name;
  if (const auto sep = tail.rfind("::"); sep != std::string_view::npos) tail.remove_prefix(sep + 2);
  std::string spaced(tail);
  bool ascii = true;
  for (char& c : spaced) {
    if (c == '_') c = ' ';
    ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  }
  std::string out;
  if (ascii) {  // event names are ASCII: no need for the Unicode pattern
    for (std::size_t i = 0; i < spaced.size(); ++i) {
      if (i > 0 && spaced[i] >= 'A' && spaced[i] <= 'Z' && spaced[i - 1] >= 'a' && spaced[i - 1] <= 'z')
        out.push_back(' ');
      out.push_back(spaced[i]);
    }
    return std::string(trim_white_space(out));
  }
  std::size_t copied = 0;
  for (auto m = case_step_regex().find(spaced); m; m = case_step_regex().find(spaced, m->whole.end)) {
    // the upper-case letter is the last character of the match
    std::size_t upper = m->whole.end - 1;
    while ((static_cast<unsigned char>(spaced[upper]) & 0xC0) == 0x80) --upper;
    out.append(spaced, copied, upper - copied);
    out.push_back(' ');
    copied = upper;
  }
  out.append(spaced, copied);
  return std::string(trim_white_space(out));
}

}  // namespace keldra

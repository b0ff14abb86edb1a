#include "gameplay/capture/patterns.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

#include "base/text.h"
#include "gameplay/capture/identity_words.h"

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
KELDRA_PATTERN(identity_regex, identity_pair_source())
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
    const std::size_t start = pair_key_start(text, open, from);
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
    out.append(kRedacted);
    copied = m->whole.end;
  }
  if (copied == 0) return std::string(text);
  out.append(text.substr(copied));
  return out;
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

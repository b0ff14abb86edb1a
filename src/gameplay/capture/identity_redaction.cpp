#include "gameplay/capture/identity_redaction.h"

#include <algorithm>

#include "base/text.h"
#include "gameplay/capture/owner_identity.h"

namespace keldra {
namespace {

// Shorter digit runs are counts and request numbers; the game's ids are longer.
constexpr std::size_t kIdDigits = 6;
constexpr std::size_t kUuidLength = 36;

constexpr bool is_alnum(char c) { return is_ascii_letter(c) || is_ascii_digit(c); }
constexpr bool is_hex(char c) { return is_ascii_digit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }

// `word` ends at `end`, in any ASCII letter case.
bool ends_with_word(std::string_view text, std::size_t end, std::string_view word) {
  if (end < word.size()) return false;
  for (std::size_t k = 0; k < word.size(); ++k)
    if (fold(text[end - word.size() + k]) != fold(word[k])) return false;
  return true;
}

bool is_word(std::string_view text, std::string_view word) {
  return text.size() == word.size() && ends_with_word(text, text.size(), word);
}

bool has_at(std::string_view text, std::size_t at, std::string_view literal) {
  return at <= text.size() && text.substr(at).starts_with(literal);
}

constexpr std::size_t kValueWordCount = [] {
  std::size_t n = 0;
  for (const IdentityWord& w : kIdentityWords) n += (w.uses & kBeforeValue) ? 1 : 0;
  return n;
}();

// The kBeforeValue words alone, for the scan's look at each separator.
constexpr auto kValueWords = [] {
  std::array<std::string_view, kValueWordCount> words{};
  std::size_t n = 0;
  for (const IdentityWord& w : kIdentityWords)
    if (w.uses & kBeforeValue) words[n++] = w.word;
  return words;
}();

// Their last letters: most separators need no look at the words.
constexpr auto kValueWordEnds = [] {
  std::array<bool, 256> is{};
  for (std::string_view w : kValueWords) is[static_cast<unsigned char>(fold(w.back()))] = true;
  return is;
}();

bool value_word_ends_at(std::string_view text, std::size_t end) {
  if (end == 0 || !kValueWordEnds[static_cast<unsigned char>(fold(text[end - 1]))]) return false;
  for (std::string_view w : kValueWords)
    if (ends_with_word(text, end, w)) return true;
  return false;
}

// End of the run of digits at `at` when it has `min` digits or more, else npos.
std::size_t digits_end(std::string_view text, std::size_t at, std::size_t min) {
  std::size_t end = at;
  while (end < text.size() && is_ascii_digit(text[end])) ++end;
  return end - at >= min ? end : std::string_view::npos;
}

// The end of the GEID that opens an inventory's value at `at` naming a
// ":Location:" (the player's own inventory), else npos.
std::size_t location_owner_end(std::string_view text, std::size_t at) {
  const std::size_t end = digits_end(text, at, kIdDigits);
  if (end == std::string_view::npos || !has_at(text, end, ":Location:")) return std::string_view::npos;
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

// What a form found: one or two spans, left to right.
struct Found {
  Span first, second;
};

// One left-to-right pass that replaces every identity value of a text. Each
// form is a function that looks at the characters next to one separator and
// gives what it found; the few that look further (a quoted name, a run of
// " - " pairs) never read a part twice.
class IdentityScan {
 public:
  // `value_words`: also the values after the identity words, which only the
  // line itself is searched for.
  IdentityScan(std::string_view text, bool value_words, const OwnerIdentity* owner)
      : text_(text), value_words_(value_words), owner_(text, owner) {
    owned_ = owner_.next(0);
  }

  // `inventory_value`: the text is an inventory key's value.
  std::string run(bool inventory_value = false) {
    if (inventory_value)
      if (const std::size_t end = location_owner_end(text_, 0); end != std::string_view::npos)
        replace({{0, end}, {}});
    if (owned_.matched())
      scan<true>();
    else
      scan<false>();  // most texts: no owner's value to stop at
    if (copied_ == 0) return std::string(text_);
    out_.append(text_.substr(copied_));
    return std::move(out_);
  }

 private:
  template <bool kOwned>
  void scan() {
    for (std::size_t i = copied_; i < text_.size(); ++i) {
      if (kOwned && i == owned_.begin) {
        i = replace({owned_, {}}) - 1;
        continue;
      }
      const char c = text_[i];
      if (!kSeparators[static_cast<unsigned char>(c)]) continue;
      const Found found = form_at(i, c);
      if (found.first.matched()) i = replace(found) - 1;
    }
  }

  // The forms that may start at separator `c`, in order; the first that finds wins.
  Found form_at(std::size_t i, char c) {
    if (value_words_ && c != '[' && value_word_ends_at(text_, i))
      if (const Span value = after_word(i); value.matched()) return {value, {}};
    switch (c) {
      case ':':
        if (Found f = account_urn(i); f.first.matched()) return f;
        return process_session(i);
      case ' ':
        return handle_in_account(i);
      case '[':
        if (Found f = inventory_location(i); f.first.matched()) return f;
        if (Found f = id_after_redacted(i); f.first.matched()) return f;
        return quoted_handle_and_id(i);
      default:
        return {};
    }
  }

  // Replaces what was found; gives the position after it.
  std::size_t replace(const Found& found) {
    for (const Span& s : {found.first, found.second}) {
      if (!s.matched()) continue;
      out_.append(text_.substr(copied_, s.begin - copied_));
      out_.append(kRedacted);
      copied_ = s.end;
    }
    if (owned_.matched() && owned_.begin < copied_) owned_ = owner_.next(copied_);
    return copied_;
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
        if (is_ascii_digit(text_[next])) return {next, digits_end(text_, next, 1)};
        return {};
      default:
        return {};
    }
  }

  // The GEID opening the value of an inventory key[value] pair that names a
  // ":Location:". The key is read as the pairs' keys are.
  Found inventory_location(std::size_t open) {
    if (open == 0 || open + 1 >= text_.size() || !is_ascii_digit(text_[open + 1]) ||
        !is_word_char(text_[open - 1]))
      return {};
    const std::size_t key = pair_key_start(text_, open, copied_);
    if (!is_inventory_key(text_.substr(key, open - key))) return {};
    const std::size_t end = location_owner_end(text_, open + 1);
    if (end == std::string_view::npos) return {};
    return {{open + 1, end}, {}};
  }

  // The account id of a URN: account:integer:<digits>.
  Found account_urn(std::size_t colon) {
    if (colon == 0 || fold(text_[colon - 1]) != 'r' || !ends_with_word(text_, colon, "account:integer"))
      return {};
    const std::size_t end = digits_end(text_, colon + 1, 1);
    if (end == std::string_view::npos) return {};
    return {{colon + 1, end}, {}};
  }

  // The session id of the process start: Local: <uuid>.
  Found process_session(std::size_t colon) {
    if (colon < 5 || text_.substr(colon - 5, 5) != "Local" || !has_at(text_, colon + 1, " ") ||
        !is_uuid_at(text_, colon + 2))
      return {};
    return {{colon + 2, colon + 2 + kUuidLength}, {}};
  }

  // The handle of "name <handle>" among " - "-separated pairs that also hold
  // the account's geid or accountId.
  Found handle_in_account(std::size_t space) {
    if (space < 4 || fold(text_[space - 1]) != 'e' || !ends_with_word(text_, space, "name")) return {};
    const std::size_t key = space - 4;
    if (key > 0 && text_[key - 1] != ' ') return {};
    const Span value = value_at(space + 1);
    if (!value.matched()) return {};
    const bool quoted = value.begin == space + 2;
    if (!in_account_pairs(key, value.end + (quoted ? 1 : 0))) return {};
    return {value, {}};
  }

  // Whether the " - " run of "key value" pairs around the pair [key, end)
  // holds a geid or accountId key. A run is walked once: later names in it
  // reuse the answer, and no walk goes back into a run already walked.
  bool in_account_pairs(std::size_t key, std::size_t end) {
    if (key >= run_.begin && key < run_.end) return run_.holds;
    const std::size_t floor = run_.end == std::string_view::npos ? 0 : run_.end;
    const PairWalk before = walk_pairs_back(key, floor);
    const PairWalk after = walk_pairs_on(end);
    run_ = {before.to, after.to, before.holds || after.holds};
    return run_.holds;
  }

  // Where a walk over " - "-separated pairs stopped, and whether a key it
  // passed was the account's.
  struct PairWalk {
    std::size_t to;
    bool holds = false;
  };

  static bool is_account_key(std::string_view key) { return is_word(key, "geid") || is_word(key, "accountid"); }

  std::size_t word_start(std::size_t at) const {
    while (at > 0 && text_[at - 1] != ' ') --at;
    return at;
  }

  std::size_t word_end(std::size_t at) const {
    while (at < text_.size() && text_[at] != ' ') ++at;
    return at;
  }

  // From the pair whose key starts at `key` back over each " - key value"
  // before it, never below `floor`: the run's first key.
  PairWalk walk_pairs_back(std::size_t key, std::size_t floor) const {
    PairWalk walk{key};
    while (walk.to >= floor + 3 && has_at(text_, walk.to - 3, " - ")) {
      const std::size_t value_begin = word_start(walk.to - 3);
      if (value_begin == walk.to - 3 || value_begin <= floor) break;
      const std::size_t key_begin = word_start(value_begin - 1);
      if (key_begin == value_begin - 1 || key_begin < floor) break;
      walk.holds = walk.holds || is_account_key(text_.substr(key_begin, value_begin - 1 - key_begin));
      walk.to = key_begin;
    }
    return walk;
  }

  // From the end of a pair on over each " - key value" after it: the run's end.
  PairWalk walk_pairs_on(std::size_t end) const {
    PairWalk walk{end};
    while (has_at(text_, walk.to, " - ")) {
      const std::size_t key_begin = walk.to + 3, key_end = word_end(key_begin);
      if (key_end == key_begin || key_end == text_.size()) break;
      const std::size_t value_end = word_end(key_end + 1);
      if (value_end == key_end + 1) break;
      walk.holds = walk.holds || is_account_key(text_.substr(key_begin, key_end - key_begin));
      walk.to = value_end;
    }
    return walk;
  }

  // The " [<digit id>]" at `open`, after a space: its end, else npos.
  std::size_t spaced_id_end(std::size_t open) {
    if (open < 2 || text_[open - 1] != ' ' || open + 1 >= text_.size() || !is_ascii_digit(text_[open + 1]))
      return std::string_view::npos;
    const std::size_t end = digits_end(text_, open + 1, kIdDigits);
    if (end == std::string_view::npos || !has_at(text_, end, "]")) return std::string_view::npos;
    return end + 1;
  }

  // " [<digit id>]" right after a redacted value: the id of what it named.
  Found id_after_redacted(std::size_t open) {
    const std::size_t end = spaced_id_end(open);
    if (end == std::string_view::npos || !follows_redacted(open - 1)) return {};
    return {{open, end}, {}};
  }

  // Whether a redacted value ends right before `space`: one this scan has
  // just replaced, or a kRedacted the text already held.
  bool follows_redacted(std::size_t space) const {
    if (copied_ > 0 && copied_ == space) return true;
    return space >= kRedacted.size() && copied_ <= space - kRedacted.size() &&
           text_.substr(space - kRedacted.size(), kRedacted.size()) == kRedacted;
  }

  // The word (letters) that ends right before `at`, past the spaces there.
  std::string_view word_before(std::size_t at) const {
    while (at > 0 && text_[at - 1] == ' ') --at;
    std::size_t begin = at;
    while (begin > 0 && is_ascii_letter(text_[begin - 1])) --begin;
    return text_.substr(begin, at - begin);
  }

  // A quoted handle with its " [<digit id>]": another player and their id.
  // An entity's name with its id stays.
  Found quoted_handle_and_id(std::size_t open) {
    const std::size_t end = spaced_id_end(open);
    if (end == std::string_view::npos || open < 3) return {};
    const char quote = text_[open - 2];
    if (quote != '\'' && quote != '"') return {};
    const std::size_t name_open = text_.rfind(quote, open - 3);
    if (name_open == std::string_view::npos || name_open + 1 == open - 2) return {};
    const std::string_view name = text_.substr(name_open + 1, open - 3 - name_open);
    if (!std::all_of(name.begin(), name.end(), is_handle_char)) return {};
    if (is_entity_name(name, text_.substr(open + 1, end - open - 2), word_before(name_open))) return {};
    const std::size_t name_begin = std::max(name_open + 1, copied_);
    const Span id_span{open, end};
    if (name_begin >= open - 2) return {id_span, {}};
    return {{name_begin, open - 2}, id_span};
  }

  struct Run {
    std::size_t begin = std::string_view::npos, end = std::string_view::npos;
    bool holds = false;
  };

  std::string_view text_;
  bool value_words_;
  OwnerValueFinder owner_;
  Span owned_;  // the next whole occurrence of an owner's value
  NextOf double_quote_{text_, '"'}, single_quote_{text_, '\''}, close_bracket_{text_, ']'};
  std::string out_;
  std::size_t copied_ = 0;
  Run run_;
};

}  // namespace

std::string redact_identity_forms(std::string_view text, const OwnerIdentity* owner) {
  return IdentityScan(text, true, owner).run();
}

std::string redact_detail_value(std::string_view key, std::string_view value, const OwnerIdentity* owner) {
  return IdentityScan(value, false, owner).run(is_inventory_key(key));
}

bool is_inventory_key(std::string_view key) {
  static constexpr std::string_view kKeys[] = {"Inventory", "Source", "SourceInventory", "inventoryID",
                                               "TargetInventory", "Target", "Data"};
  return std::find(std::begin(kKeys), std::end(kKeys), key) != std::end(kKeys);
}

bool is_entity_name(std::string_view name, std::string_view id, std::string_view word_before) {
  const bool own_id = name.size() > id.size() && name.ends_with(id) && name[name.size() - id.size() - 1] == '_';
  if (own_id) return true;
  if (std::count(name.begin(), name.end(), '_') >= 2) {
    std::size_t run = 0;
    for (char c : name)
      if ((run = is_ascii_digit(c) ? run + 1 : 0) >= kIdDigits) return true;
  }
  static constexpr std::string_view kKinds[] = {"manager", "platform", "container", "entity",
                                                "zone",    "vehicle",  "item",      "object"};
  return std::any_of(std::begin(kKinds), std::end(kKinds),
                     [&](std::string_view kind) { return ascii_lower(word_before) == kind; });
}

}  // namespace keldra

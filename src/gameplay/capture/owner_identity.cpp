/*
 * Learns an owner's handles and ids from the statement lines in kOwnerStatements and from the
 * local player's notification lines, then finds them again in text. learn checks each statement's
 * markers and reads a value of the right shape after each `before`; add keeps each value once.
 * redact walks an OwnerValueFinder left to right, copying the text between matches and writing
 * kRedacted for each.
 */
#include "gameplay/capture/owner_identity.h"

#include <algorithm>

#include "base/text.h"

namespace keldra {
namespace {

// Whole only when no word character touches either side, so 5550123 is not found in 5550123x or
// 15550123.
bool is_whole_at(std::string_view text, std::size_t begin, std::size_t end) {
  return (begin == 0 || !is_word_char(text[begin - 1])) && (end == text.size() || !is_word_char(text[end]));
}

// The owner's value of `shape` at `at`, or an empty view.
std::string_view owner_value_at(std::string_view line, std::size_t at, OwnerValue shape) {
  std::size_t end = at;
  if (shape == OwnerValue::kId) {
    while (end < line.size() && is_ascii_digit(line[end])) ++end;
    // An id is 5 to 20 digits that do not run on into a word character; a handle over 60
    // characters is refused, not cut.
    if (end - at < 5 || end - at > 20 || (end < line.size() && is_word_char(line[end]))) return {};
  } else {
    while (end < line.size() && is_handle_char(line[end])) ++end;
    if (end - at < 3 || end - at > 60) return {};
  }
  return line.substr(at, end - at);
}

}  // namespace

void OwnerIdentity::learn(std::string_view line) {
  for (const OwnerStatement& s : kOwnerStatements) {
    if (find_bytes(line, s.marker) == std::string_view::npos) continue;  // nearly every line
    if (!s.also.empty() && find_bytes(line, s.also) == std::string_view::npos) continue;
    for (const OwnerValueAt& v : s.values) {
      if (v.before.empty()) break;
      const std::size_t before = find_bytes(line, v.before);
      // Only the first occurrence of `before` is read; a value of the wrong shape comes back empty
      // and add drops it.
      if (before != std::string_view::npos) add(owner_value_at(line, before + v.before.size(), v.shape));
    }
  }
  learn_notified_player(line);
}

void OwnerIdentity::learn_notified_player(std::string_view line) {
  // Looked for by its word (" - " would match at nearly every space), then
  // as a whole.
  static constexpr std::string_view kWord = kLocalPlayerNotifications.substr(3);
  std::size_t word = find_bytes(line, kWord);
  // Skips any occurrence not preceded by "] - ", such as the event's own name in angle brackets.
  while (word != std::string_view::npos &&
         (word < 4 || line.substr(word - 4, 4) != "] - "))  // the event's own name comes first
    word = find_bytes(line, kWord, word + 1);
  if (word == std::string_view::npos) return;
  // marker is where " - " starts, so marker - 1 is the "]" after the id; open walks back over its
  // digits.
  const std::size_t marker = word - 3;
  std::size_t open = marker - 1;
  while (open > 0 && is_ascii_digit(line[open - 1])) --open;
  if (open == 0 || line[open - 1] != '[') return;
  const std::string_view id = owner_value_at(line, open, OwnerValue::kId);
  // The shape check must take every digit up to the "]"; an empty "[]" passes here and is refused
  // below.
  if (id.size() != marker - 1 - open) return;
  std::size_t handle = open - 1;
  while (handle > 0 && is_handle_char(line[handle - 1])) --handle;
  const std::string_view name = owner_value_at(line, handle, OwnerValue::kHandle);
  if (name.empty() || name.size() != open - 1 - handle || id.empty()) return;
  add(name);
  add(id);
}

void OwnerIdentity::add(std::string_view value) {
  // A value already held is not added again.
  if (value.empty() || is_value(value)) return;
  values_.emplace_back(value);
}

bool OwnerIdentity::occurs_in(std::string_view text) const {
  for (const std::string& v : values_)
    if (find_bytes(text, v) != std::string_view::npos) return true;
  return false;
}

bool OwnerIdentity::is_value(std::string_view text) const {
  return std::find(values_.begin(), values_.end(), text) != values_.end();
}

std::string OwnerIdentity::redact(std::string_view text) const {
  OwnerValueFinder finder(text, this);
  std::string out;
  std::size_t copied = 0;
  // Each search starts where the last match ended, so matches never overlap and positions only
  // grow.
  for (Span s = finder.next(0); s.matched(); s = finder.next(s.end)) {
    out.append(text.substr(copied, s.begin - copied));
    out.append(kRedacted);
    copied = s.end;
  }
  if (copied == 0) return std::string(text);
  out.append(text.substr(copied));
  return out;
}

OwnerValueFinder::OwnerValueFinder(std::string_view text, const OwnerIdentity* owner) : text_(text) {
  if (!owner || owner->empty()) return;
  values_ = &owner->values();
  found_.resize(values_->size());
  known_.resize(values_->size());
}

Span OwnerValueFinder::next(std::size_t from) {
  if (!values_) return {};
  Span best;
  for (std::size_t k = 0; k < values_->size(); ++k) {
    const std::string& v = (*values_)[k];
    // A value is searched again only when it was never searched or its cached match starts before
    // `from`; one found nowhere stays unmatched, since `from` only grows.
    if (!known_[k] || (found_[k].matched() && found_[k].begin < from)) {
      found_[k] = {};
      for (std::size_t at = find_bytes(text_, v, from); at != std::string_view::npos;
           at = find_bytes(text_, v, at + 1)) {
        if (is_whole_at(text_, at, at + v.size())) {
          found_[k] = {at, at + v.size()};
          break;
        }
      }
      known_[k] = true;
    }
    const Span& f = found_[k];
    // The leftmost match wins, and at the same start the longer value, so a value that begins
    // another never splits it.
    if (f.matched() && (!best.matched() || f.begin < best.begin || (f.begin == best.begin && f.end > best.end)))
      best = f;
  }
  return best;
}

}  // namespace keldra

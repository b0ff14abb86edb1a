#pragma once
// The identity one log states for its owner (by kOwnerStatements), learned
// line by line and found again wherever it stands.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "gameplay/capture/identity_redaction.h"
#include "gameplay/capture/patterns.h"

namespace keldra {

// The identity one log has stated for its owner, learned line by line. Held
// in memory only, for that log only.
class OwnerIdentity {
 public:
  static constexpr std::size_t kMaxValues = 16;  // a few logins' worth; more are ignored

  // Adds the values that `line` states by kOwnerStatements.
  void learn(std::string_view line);
  const std::vector<std::string>& values() const { return values_; }
  bool empty() const { return values_.empty(); }
  // Whether any value occurs in `text`, whole or not: a quick test before a scan.
  bool occurs_in(std::string_view text) const;
  // Whether `text` is one of the values.
  bool is_value(std::string_view text) const;
  // `text` with every whole occurrence of a value replaced: as written (letter
  // case counts), with no ASCII letter, digit or "_" right before or after it.
  std::string redact(std::string_view text) const;

  // Whether the lines before the first one read were learned from, as a
  // restart from a saved offset must (ingest_lines does it once).
  bool head_read = false;

 private:
  void add(std::string_view value);
  std::vector<std::string> values_;
};

// The leftmost whole occurrence (not inside a longer word or number) of any
// of `owner`'s values at or after a position that only grows between calls;
// all calls together read the text about once per value.
class OwnerValueFinder {
 public:
  OwnerValueFinder(std::string_view text, const OwnerIdentity* owner);
  Span next(std::size_t from);

 private:
  std::string_view text_;
  const std::vector<std::string>* values_ = nullptr;
  // Set up only for an owner with values: most texts have none to look for.
  std::array<Span, OwnerIdentity::kMaxValues> found_;
  std::array<bool, OwnerIdentity::kMaxValues> known_;
};

}  // namespace keldra

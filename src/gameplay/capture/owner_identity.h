#pragma once
// The identity one log states for its owner: the lines that state it and the
// shapes of its values, learned line by line and found again wherever it stands.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "gameplay/capture/patterns.h"

namespace keldra {

// What an owner's value looks like: a handle is 3 to 60 ASCII letters,
// digits, "_" and "-"; an id is 5 to 20 digits (shorter runs are counts).
enum class OwnerValue { kHandle, kId };

// Where a statement line gives one value: right after the line's first `before`.
struct OwnerValueAt {
  std::string_view before;
  OwnerValue shape;
};

// A line that states the owner's identity: it holds `marker` and `also`.
struct OwnerStatement {
  std::string_view marker, also;
  std::array<OwnerValueAt, 3> values;  // an empty `before` ends the list
};

inline constexpr OwnerStatement kOwnerStatements[] = {
    // Character: createdAt … - geid <id> - accountId <id> - name <handle> - state …
    {"Character: ", " geid ",
     {{{" geid ", OwnerValue::kId}, {" accountId ", OwnerValue::kId}, {" name ", OwnerValue::kHandle}}}},
    // User Login Success - Handle[<handle>] - Time[…]
    {"Login Success", "", {{{"Handle[", OwnerValue::kHandle}}}},
    // nickname="<handle>" playerGEID=<id>
    {"nickname=\"", "playerGEID=", {{{"nickname=\"", OwnerValue::kHandle}, {"playerGEID=", OwnerValue::kId}}}},
};

// The local player's own notification lines: <handle>[<GEID>] right before
// this marker names the player and their GEID.
inline constexpr std::string_view kLocalPlayerNotifications = " - CSCLocalPlayerNotifications";

// The identity one log has stated for its owner, learned line by line. Held
// in memory only, for that log only. Every value stated is kept, however
// many: a value left out would be stored as written.
class OwnerIdentity {
 public:
  // Adds the values that `line` states by kOwnerStatements and
  // kLocalPlayerNotifications.
  void learn(std::string_view line);
  const std::vector<std::string>& values() const { return values_; }
  bool empty() const { return values_.empty(); }
  // Whether any value occurs in `text`, whole or not: a quick test before a scan.
  bool occurs_in(std::string_view text) const;
  // Whether `text` is one of the values.
  bool is_value(std::string_view text) const;
  // `text` with every whole occurrence of a value replaced: as written (letter
  // case counts), with no word character (is_word_char) right before or after it.
  std::string redact(std::string_view text) const;

  // Whether the lines before the first one read were learned from, as a
  // restart from a saved offset must (ingest_lines does it once).
  bool head_read = false;

 private:
  void add(std::string_view value);
  void learn_notified_player(std::string_view line);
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
  // Each value's next whole occurrence, once looked for; set up only for an
  // owner with values: most texts have none to look for.
  std::vector<Span> found_;
  std::vector<bool> known_;
};

}  // namespace keldra

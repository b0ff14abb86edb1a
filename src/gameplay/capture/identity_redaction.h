#pragma once
// Identities in log text and how each is removed: the words that mark one,
// the lines in which a log states its owner's identity (learned by
// owner_identity.h), and the one scan that replaces every identity value of a
// text by "[redacted]".

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace keldra {

class OwnerIdentity;  // owner_identity.h

// Where an identity word counts.
enum IdentityWordUse : unsigned {
  kInPairKey = 1,      // a key[value] pair whose key holds the word anywhere: the value goes
  kBeforeBracket = 2,  // the word (also ending a longer one) right before "[...]": identity_regex
  kBeforeValue = 4,    // the word ending a key before =, :, " [" or " <digits>": the value goes
};

struct IdentityWord {
  std::string_view word;  // compared in any ASCII letter case
  unsigned uses;
};

// In the order identity_regex tries them.
inline constexpr IdentityWord kIdentityWords[] = {
    {"sessionId", kBeforeBracket | kBeforeValue},
    {"session", kInPairKey | kBeforeValue},
    {"accountId", kBeforeBracket | kBeforeValue},
    {"accountName", kBeforeBracket | kBeforeValue},
    {"account", kInPairKey},
    {"playerId", kBeforeBracket | kBeforeValue},
    {"playerName", kBeforeBracket | kBeforeValue},
    {"player", kInPairKey | kBeforeBracket | kBeforeValue},
    {"geid", kBeforeValue},  // playerGEID ends in it
    {"nickname", kBeforeValue},
    {"token", kInPairKey},
    {"auth", kInPairKey},
    {"email", kInPairKey},
};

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

// identity_regex's source: the kBeforeBracket words, any letter case, then a
// bracketed value.
std::string identity_pair_source();

// Whether `lower_line` (ASCII-lowered) may hold a match of identity_regex.
bool may_hold_identity_pair(std::string_view lower_line);

// Whether a details key holds a kInPairKey word: its value is "[redacted]".
bool is_sensitive_key(std::string_view key);

// The value after a kBeforeValue word (also at the end of a longer word)
// replaced by "[redacted]" where it is written as key="value", key='value',
// key=value, key: value, key [value] or key <digits>; key and separator stay.
// In the same pass, the identities found by their shape (see
// redact_detail_value) and every whole occurrence of `owner`'s values.
// Linear in the text.
std::string redact_identity_forms(std::string_view text, const OwnerIdentity* owner = nullptr);

// A text with the identities replaced that are found by their shape, not by
// a word: the digits of account:integer:<digits>; the UUID after "Local: ";
// the handle after "name " among " - "-separated pairs that also hold geid or
// accountId; a quoted handle followed by " [<6+ digits>]", both, unless the
// name ends with "_" and those digits (an entity's own name); a
// " [<6+ digits>]" right after "[redacted]". And every whole occurrence of
// `owner`'s values. Everything around them stays.
std::string redact_detail_value(std::string_view value, const OwnerIdentity* owner = nullptr);

}  // namespace keldra

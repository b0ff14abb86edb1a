#pragma once
// The words that mark an identity in log text, and where each counts: the
// table that identity_regex (patterns.h) and the identity scan
// (identity_redaction.h) both read, below either of them.

#include <string>
#include <string_view>

namespace keldra {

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

// identity_regex's source: the kBeforeBracket words, any letter case, then a
// bracketed value.
std::string identity_pair_source();

// Whether `lower_line` (ASCII-lowered) may hold a match of identity_regex.
bool may_hold_identity_pair(std::string_view lower_line);

// Whether a details key holds a kInPairKey word: its value is kRedacted.
bool is_sensitive_key(std::string_view key);

}  // namespace keldra

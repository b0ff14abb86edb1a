#pragma once
// Identities in log text and how each is removed: the words that mark one,
// the shapes that give one away, and the one scan that replaces every
// identity value of a text, the owner's learned values included
// (owner_identity.h), by kRedacted.

#include <cstddef>
#include <string>
#include <string_view>

#include "gameplay/capture/identity_words.h"
#include "gameplay/capture/owner_identity.h"

namespace keldra {

// The value after a kBeforeValue word (also at the end of a longer word)
// replaced by kRedacted where it is written as key="value", key='value',
// key=value, key: value, key [value] or key <digits>; key and separator stay.
// In the same pass, the identities found by their shape (see
// redact_detail_value) and every whole occurrence of `owner`'s values.
// Linear in the text.
std::string redact_identity_forms(std::string_view text, const OwnerIdentity* owner = nullptr);

// A text with the identities replaced that are found by their shape, not by
// a word: the digits that open an inventory's value naming a ":Location:"
// (the player's own inventory is named by the player's GEID; a
// ":Container:" and any other entity's id stay); the digits of
// account:integer:<digits>; the UUID after "Local: "; the handle after
// "name " among " - "-separated pairs that also hold geid or accountId; a
// quoted handle followed by " [<6+ digits>]", both, unless the name is an
// entity's (see is_entity_name); a " [<6+ digits>]" right after a redacted
// value. And every whole occurrence of `owner`'s values. Everything around
// them stays. `key`: the pair's key, for an inventory's value.
std::string redact_detail_value(std::string_view key, std::string_view value,
                                const OwnerIdentity* owner = nullptr);

// Whether a key[value] pair names an inventory: its value may open with the
// GEID of the player whose inventory it is.
bool is_inventory_key(std::string_view key);

// Whether a quoted name followed by its id is an entity's, not a player's: it
// ends with "_" and that id; or it is made of three or more parts joined by
// "_" and holds a run of 6 or more digits (maker, kind, variant, serial); or
// `word_before`, the word right before its opening quote, names a kind of
// thing (manager, platform, container, entity, zone, vehicle, item, object;
// any letter case). Anywhere else it is a player's handle, however many "_"
// it holds (a handle may hold several).
bool is_entity_name(std::string_view name, std::string_view id, std::string_view word_before);

}  // namespace keldra

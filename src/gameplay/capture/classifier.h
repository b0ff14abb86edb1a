#pragma once
// Turns one game log line into at most one classified, redacted event.

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace keldra {

class OwnerIdentity;

// One classified line; fields in the column order of game_events.
struct ParsedEvent {
  std::string occurred_at;
  std::string severity;
  std::string category;
  std::string event_type;
  std::string title;
  std::string summary;
  std::string details_json;
  std::string raw_sanitized;
  std::optional<double> amount;
  std::optional<double> quantity;
  std::optional<std::string> location;
  std::optional<std::string> item;
  std::optional<std::string> mission_id;
  std::optional<std::string> objective_id;
  bool is_session_end = false;  // not stored
};

// The line's key[value] pairs, ordered by the keys' bytes.
using Details = std::map<std::string, std::string>;

// The event of one complete line (no terminator), or nothing for a line that
// carries none. Pure: depends only on the line and `now` (used when the line
// has no timestamp); the owner's identity the line itself states is removed.
// Bytes that are not UTF-8 are read as U+FFFD. Never fails.
std::optional<ParsedEvent> classify_line(std::string_view line,
                                         std::chrono::system_clock::time_point now);
std::optional<ParsedEvent> classify_line(std::string_view line);

// The same for a line of a log whose owner's identity `owner` holds: the
// identity the line states is added to it first, then every whole occurrence
// of its values is removed from every field. Depends on the lines before only
// through `owner`.
std::optional<ParsedEvent> classify_line(std::string_view line,
                                         std::chrono::system_clock::time_point now,
                                         OwnerIdentity& owner);

// Value of the first key present with a value that is neither empty nor
// exactly "[redacted]".
std::optional<std::string> lookup_text_field(const Details& details,
                                             std::initializer_list<std::string_view> keys);

// lookup_text_field's text read as a number: its first white-space separated
// token with every "," removed. Later keys are not tried when it is no number.
std::optional<double> lookup_number_field(const Details& details,
                                          std::initializer_list<std::string_view> keys);

// The lenient number rule: first token, commas removed, decimal or inf/nan.
std::optional<double> parse_log_number(std::string_view text);

}  // namespace keldra

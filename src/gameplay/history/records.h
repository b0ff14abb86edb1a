#pragma once
// The JSON records the gameplay commands answer the page with. Every key is
// always written, in the order of the fields below; absent values are null.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gameplay/capture/status.h"

namespace keldra {

// Totals over the events of a snapshot's session scope.
struct GameplaySummary {
  std::uint64_t total_sessions = 0;
  std::uint64_t total_events = 0;
  std::uint64_t gameplay_events = 0;
  double credits_earned = 0;
  double credits_spent = 0;
  std::uint64_t missions_completed = 0;
  std::uint64_t purchases = 0;
  std::uint64_t cargo_actions = 0;
  std::uint64_t locations_visited = 0;
  std::uint64_t disconnects = 0;
};

struct CategoryCount {
  std::string category;
  std::uint64_t count = 0;
};

// One row of game_sessions.
struct GameSession {
  std::int64_t id = 0;
  std::string channel;
  std::optional<std::string> build;
  std::string started_at;
  std::optional<std::string> ended_at;
  std::uint64_t event_count = 0;
  std::string source_name;
  bool imported = false;
};

// One row of game_events. `details` is the stored details_json parsed; a text
// that is not a JSON object reads as {} (see parse_event_details).
struct GameEvent {
  std::int64_t id = 0;
  std::int64_t session_id = 0;
  std::string occurred_at;
  std::string severity;
  std::string category;
  std::string event_type;
  std::string title;
  std::string summary;
  nlohmann::ordered_json details = nlohmann::ordered_json::object();
  std::string raw_sanitized;
  std::optional<double> amount;
  std::optional<double> quantity;
  std::optional<std::string> location;
  std::optional<std::string> item;
  std::optional<std::string> mission_id;
  std::optional<std::string> objective_id;
};

// One group of a drill-down.
struct DetailGroup {
  std::string key;
  std::string label;
  std::optional<std::string> context;
  std::uint64_t count = 0;
  double amount = 0;
  std::optional<std::string> last_seen;
};

// The answer of get_gameplay_snapshot.
struct GameplaySnapshot {
  std::string fetched_at;
  GameplayStatus status;
  GameplaySummary summary;
  std::vector<CategoryCount> category_counts;
  std::vector<GameSession> sessions;
  std::vector<GameEvent> events;
  std::uint64_t total_matching_events = 0;
};

// The answer of get_gameplay_drilldown.
struct GameplayDrilldown {
  std::string metric;
  std::string title;
  std::string description;
  std::uint64_t total_records = 0;
  double total_amount = 0;
  std::vector<DetailGroup> groups;
  std::vector<GameEvent> events;
};

// The stored details text as a JSON object, keys in stored order. Text that is
// not JSON (trailing non-blank text included) or a JSON value other than an
// object gives {}; never fails.
nlohmann::ordered_json parse_event_details(std::string_view details_json);

// Each writer appends one compact JSON object to `out` and cannot fail:
// non-finite doubles are written as null, text that is not valid UTF-8 gets
// U+FFFD in place of the bad bytes.
void serialize_gameplay_status(const GameplayStatus& status, std::string& out);
void serialize_gameplay_summary(const GameplaySummary& summary, std::string& out);
void serialize_category_count(const CategoryCount& count, std::string& out);
void serialize_game_session(const GameSession& session, std::string& out);
void serialize_game_event(const GameEvent& event, std::string& out);
void serialize_detail_group(const DetailGroup& group, std::string& out);
void serialize_gameplay_snapshot(const GameplaySnapshot& snapshot, std::string& out);
void serialize_gameplay_drilldown(const GameplayDrilldown& drilldown, std::string& out);

// The current UTC time as RFC 3339: seconds always, a fraction of 3, 6 or 9
// digits only when not zero, offset +00:00.
std::string now_rfc3339();

}  // namespace keldra

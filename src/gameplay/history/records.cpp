/*
 * Turns the gameplay history records into the JSON text sent to the page, and parses stored event
 * details back into a JSON object. Each record type has a to_json overload that builds an
 * ordered_json object key by key, and nested records and vectors reuse those overloads through
 * array_of. Every public writer goes through append, which dumps the tree in one compact line.
 * Doubles pass through number and optionals through optional, so non-finite or absent values
 * become null instead of being left out or breaking the text.
 */
#include "gameplay/history/records.h"

#include <chrono>
#include <cmath>

#include "base/text.h"

namespace keldra {
namespace {

using Json = nlohmann::ordered_json;

// JSON has no literal for NaN or infinity, so a non-finite double is written as null and the
// output still parses: an amount of -inf gives "amount":null.
Json number(double value) { return std::isfinite(value) ? Json(value) : Json(nullptr); }

// An absent value and a non-finite one both give null, so a reader cannot tell them apart.
Json number(const std::optional<double>& value) { return value ? number(*value) : Json(nullptr); }

// An absent value writes null instead of dropping the key, which keeps every key present in every
// record.
template <class T>
Json optional(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

// ordered_json keeps insertion order, so the order of these assignments is the key order of the
// written text; the tests compare whole strings, so moving a line breaks them.
Json to_json(const GameplayStatus& s) {
  Json j = Json::object();
  j["available"] = s.available;
  j["monitoring"] = s.monitoring;
  j["indexing"] = s.indexing;
  j["logPath"] = optional(s.log_path);
  j["channel"] = optional(s.channel);
  j["currentSessionId"] = optional(s.current_session_id);
  j["indexedSessions"] = s.indexed_sessions;
  j["queuedBackups"] = s.queued_backups;
  j["lastEventAt"] = optional(s.last_event_at);
  j["lastError"] = optional(s.last_error);
  return j;
}

Json to_json(const GameplaySummary& s) {
  Json j = Json::object();
  j["totalSessions"] = s.total_sessions;
  j["totalEvents"] = s.total_events;
  j["gameplayEvents"] = s.gameplay_events;
  j["creditsEarned"] = number(s.credits_earned);
  j["creditsSpent"] = number(s.credits_spent);
  j["missionsCompleted"] = s.missions_completed;
  j["purchases"] = s.purchases;
  j["cargoActions"] = s.cargo_actions;
  j["locationsVisited"] = s.locations_visited;
  j["disconnects"] = s.disconnects;
  return j;
}

Json to_json(const CategoryCount& c) {
  Json j = Json::object();
  j["category"] = c.category;
  j["count"] = c.count;
  return j;
}

Json to_json(const GameSession& s) {
  Json j = Json::object();
  j["id"] = s.id;
  j["channel"] = s.channel;
  j["build"] = optional(s.build);
  j["startedAt"] = s.started_at;
  j["endedAt"] = optional(s.ended_at);
  j["eventCount"] = s.event_count;
  j["sourceName"] = s.source_name;
  j["imported"] = s.imported;
  return j;
}

Json to_json(const GameEvent& e) {
  Json j = Json::object();
  j["id"] = e.id;
  j["sessionId"] = e.session_id;
  j["occurredAt"] = e.occurred_at;
  j["severity"] = e.severity;
  j["category"] = e.category;
  j["eventType"] = e.event_type;
  j["title"] = e.title;
  j["summary"] = e.summary;
  j["details"] = e.details;
  j["rawSanitized"] = e.raw_sanitized;
  j["amount"] = number(e.amount);
  j["quantity"] = number(e.quantity);
  j["location"] = optional(e.location);
  j["item"] = optional(e.item);
  j["missionId"] = optional(e.mission_id);
  j["objectiveId"] = optional(e.objective_id);
  return j;
}

Json to_json(const DetailGroup& g) {
  Json j = Json::object();
  j["key"] = g.key;
  j["label"] = g.label;
  j["context"] = optional(g.context);
  j["count"] = g.count;
  j["amount"] = number(g.amount);
  j["lastSeen"] = optional(g.last_seen);
  return j;
}

// Element order follows the vector, and an empty vector writes [] rather than null.
template <class T>
Json array_of(const std::vector<T>& items) {
  Json j = Json::array();
  for (const T& item : items) j.push_back(to_json(item));
  return j;
}

// Nested records are built as subtrees here and dumped only once, by append, so the whole snapshot
// is checked for bad UTF-8 in a single pass.
Json to_json(const GameplaySnapshot& s) {
  Json j = Json::object();
  j["fetchedAt"] = s.fetched_at;
  j["status"] = to_json(s.status);
  j["summary"] = to_json(s.summary);
  j["categoryCounts"] = array_of(s.category_counts);
  j["sessions"] = array_of(s.sessions);
  j["events"] = array_of(s.events);
  j["totalMatchingEvents"] = s.total_matching_events;
  return j;
}

Json to_json(const GameplayDrilldown& d) {
  Json j = Json::object();
  j["metric"] = d.metric;
  j["title"] = d.title;
  j["description"] = d.description;
  j["totalRecords"] = d.total_records;
  j["totalAmount"] = number(d.total_amount);
  j["groups"] = array_of(d.groups);
  j["events"] = array_of(d.events);
  return j;
}

template <class T>
void append(const T& record, std::string& out) {
  // replace: a writer must never throw on text that is not valid UTF-8
  out += to_json(record).dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

// With exceptions off, a parse failure returns a value instead of throwing. The parse covers the
// whole input, so trailing non-blank text also counts as a failure.
nlohmann::ordered_json parse_event_details(std::string_view details_json) {
  Json parsed = Json::parse(details_json, nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_object()) return Json::object();  // also the parse failure (discarded)
  return parsed;
}

// Each writer appends and never clears `out`, so a caller can put several records into one buffer.
void serialize_gameplay_status(const GameplayStatus& v, std::string& out) { append(v, out); }
void serialize_gameplay_summary(const GameplaySummary& v, std::string& out) { append(v, out); }
void serialize_category_count(const CategoryCount& v, std::string& out) { append(v, out); }
void serialize_game_session(const GameSession& v, std::string& out) { append(v, out); }
void serialize_game_event(const GameEvent& v, std::string& out) { append(v, out); }
void serialize_detail_group(const DetailGroup& v, std::string& out) { append(v, out); }
void serialize_gameplay_snapshot(const GameplaySnapshot& v, std::string& out) { append(v, out); }
void serialize_gameplay_drilldown(const GameplayDrilldown& v, std::string& out) { append(v, out); }

std::string now_rfc3339() { return rfc3339_utc(std::chrono::system_clock::now()); }

}  // namespace keldra

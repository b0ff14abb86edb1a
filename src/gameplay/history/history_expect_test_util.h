#pragma once
// What the history queries should answer, computed with plain loops over the
// rows a HistoryFixture wrote (never with the queries' own SQL), and the
// sample history the query tests share.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "gameplay/history/history_fixture_test_util.h"
#include "gameplay/history/records.h"

namespace keldra::testing {

using EventTest = std::function<bool(const FixtureEvent&)>;

// SQL LIKE without ESCAPE: % any run, _ one character, ASCII letters match
// either case; everything else (non-ASCII included) must be equal.
inline bool like(std::string_view pattern, std::string_view text) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  auto char_len = [](std::string_view s) {
    const auto b = static_cast<unsigned char>(s[0]);
    return b < 0x80 ? 1u : b >= 0xF0 ? 4u : b >= 0xE0 ? 3u : 2u;
  };
  if (pattern.empty()) return text.empty();
  if (pattern[0] == '%') {
    for (std::size_t i = 0;; i += char_len(text.substr(i))) {
      if (like(pattern.substr(1), text.substr(i))) return true;
      if (i >= text.size()) return false;
    }
  }
  if (text.empty()) return false;
  const std::size_t n = char_len(text);
  if (pattern[0] == '_') return like(pattern.substr(1), text.substr(n));
  const std::size_t m = char_len(pattern);
  if (m != n) return false;
  if (n == 1 ? lower(pattern[0]) != lower(text[0]) : pattern.substr(0, m) != text.substr(0, n))
    return false;
  return like(pattern.substr(m), text.substr(n));
}

inline bool contains_ascii_nocase(const std::string& text, const std::string& word) {
  return like("%" + word + "%", text);
}

inline std::vector<FixtureEvent> matching(const std::vector<FixtureEvent>& events,
                                          const EventTest& test) {
  std::vector<FixtureEvent> out;
  for (const FixtureEvent& e : events)
    if (test(e)) out.push_back(e);
  return out;
}

// Newest occurred_at first (byte order, as stored text compares), newest id
// first among equal times.
inline std::vector<FixtureEvent> newest_first(std::vector<FixtureEvent> events) {
  std::sort(events.begin(), events.end(), [](const FixtureEvent& a, const FixtureEvent& b) {
    return a.occurred_at != b.occurred_at ? a.occurred_at > b.occurred_at : a.id > b.id;
  });
  return events;
}

inline std::vector<std::int64_t> ids(const std::vector<FixtureEvent>& events, std::size_t offset,
                                     std::size_t limit) {
  std::vector<std::int64_t> out;
  for (std::size_t i = offset; i < events.size() && out.size() < limit; ++i)
    out.push_back(events[i].id);
  return out;
}

inline std::vector<std::int64_t> ids(const std::vector<GameEvent>& events) {
  std::vector<std::int64_t> out;
  for (const GameEvent& e : events) out.push_back(e.id);
  return out;
}

// Sum of the amounts that are set, as SUM() sees them (0 when none).
inline double amount_sum(const std::vector<FixtureEvent>& events) {
  double sum = 0;
  for (const FixtureEvent& e : events)
    if (e.amount) sum += *e.amount;
  return sum;
}

// Equal doubles, infinities included (the fixture's amounts add up exactly).
inline ::testing::AssertionResult same_double(double got, double expected) {
  if (got == expected || (std::isnan(got) && std::isnan(expected)))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << got << " != " << expected;
}

inline bool has_location(const FixtureEvent& e) { return e.location && !e.location->empty(); }

inline bool is_purchase(const FixtureEvent& e) {
  return e.event_type == "item_purchase" || e.event_type == "commodity_purchase";
}

inline bool is_earning(const FixtureEvent& e) {
  return e.event_type == "mission_reward" || e.event_type == "item_sale" ||
         e.event_type == "commodity_sale";
}

inline bool is_gameplay(const FixtureEvent& e) {
  return e.category != "Other" && e.category != "Diagnostics";
}

// A small history that reaches every branch of the summary and the metrics:
// NULL, empty and repeated locations and items, a NULL and an infinite amount,
// equal times inside a group and across groups, disconnects by type and by
// summary in any letter case, texts for the search cases.
inline void fill_sample_history(HistoryFixture& h) {
  h.add_session({1, "LIVE", std::nullopt, "2025-07-01T10:00:00.000Z", "2025-07-01T12:00:00.000Z",
                 14, "Game Build(9873572) 01 Jul 25.log", 1});
  h.add_session({2, "PTU", "9873572", "2025-07-02T09:00:00.000Z", std::nullopt, 7, "Game.log", 0});
  h.add_session(
      {3, "EPTU", "", "2025-06-30T08:00:00.000Z", "2025-06-30T09:00:00.000Z", 3, "old.log", 2});
  h.add_session({4, "LIVE", "9900001", "2025-07-03T00:00:00.000Z", std::nullopt, 0, "Game.log", 0});

  auto add = [&](std::int64_t session, const char* at, const char* category, const char* type,
                 const char* title) -> FixtureEvent {
    FixtureEvent e;
    e.session_id = session;
    e.occurred_at = at;
    e.category = category;
    e.event_type = type;
    e.title = title;
    e.summary = title;
    e.raw_sanitized = std::string("<") + at + "> " + type + " " + title;
    return e;
  };
  auto put = [&](FixtureEvent e) { h.add_event(std::move(e)); };

  FixtureEvent e =
      add(1, "2025-07-01T10:01:00.000Z", "Commerce", "item_purchase", "Bought Medical Pen");
  e.item = "Medical Pen", e.amount = 250.5, e.quantity = 2, e.location = "Lorville";
  e.details_json = R"({"Item":"Medical Pen","Shop":"Lorville"})";
  put(e);
  e = add(1, "2025-07-01T10:02:00.000Z", "Commerce", "item_purchase", "Bought Medical Pen");
  e.item = "Medical Pen", e.location = "";  // no amount, empty location
  put(e);
  e = add(1, "2025-07-01T10:03:00.000Z", "Commerce", "commodity_purchase", "Bought cargo");
  e.amount = 1000.25;  // no item: grouped by its event type
  put(e);
  e = add(1, "2025-07-01T10:04:00.000Z", "Commerce", "item_sale", "Sold P4-AR Rifle");
  e.item = "P4-AR Rifle", e.amount = 300, e.location = "Area18";
  put(e);
  e = add(1, "2025-07-01T10:05:00.000Z", "Missions", "mission_reward", "Reward A");
  e.mission_id = "m-1", e.amount = 5000, e.location = "Area18";
  put(e);
  e = add(1, "2025-07-01T10:05:00.000Z", "Missions", "mission_reward", "Reward B");
  e.amount = 2500;  // no mission id or item: grouped by title
  put(e);
  e = add(1, "2025-07-01T10:06:00.000Z", "Missions", "mission_reward", "Reward C");
  e.mission_id = "m-3";  // no amount: outside creditsEarned
  put(e);
  e = add(1, "2025-07-01T10:07:00.000Z", "Missions", "mission_completed", "Contract Complete: A");
  e.mission_id = "m-1";
  put(e);
  e = add(1, "2025-07-01T10:07:00.000Z", "Missions", "mission_completed", "Contract Complete: B");
  put(e);
  e = add(1, "2025-07-01T10:08:00.000Z", "Cargo", "CargoLoad", "Cargo loaded");
  e.location = "Lorville";
  put(e);
  e = add(1, "2025-07-01T10:08:00.000Z", "Cargo", "CargoLoad", "Cargo loaded");
  e.location = "Area18";  // same time, higher id: the latest known location
  put(e);
  e = add(1, "2025-07-01T10:09:00.000Z", "Cargo", "FreightElevatorRequest", "Freight elevator");
  put(e);
  e = add(1, "2025-07-01T10:10:00.000Z", "Connection", "ClientDisconnected", "Client left");
  e.summary = "Connection lost";  // counted once although both texts match
  put(e);
  e = add(1, "2025-07-01T10:11:00.000Z", "Diagnostics", "Diagnostic", "Diagnostic");
  e.severity = "Error", e.summary = "connection LOST to server";
  put(e);
  e = add(1, "2025-07-01T10:12:00.000Z", "Other", "Noise", "Noise");
  e.location = "lorville";  // a location of its own: text compares exactly
  put(e);

  e = add(2, "2025-07-02T09:10:00.000Z", "Commerce", "item_purchase", "Bought Medical Pen");
  e.item = "Medical Pen", e.amount = std::numeric_limits<double>::infinity();
  e.location = "New Babbage";
  put(e);
  e = add(2, "2025-07-02T09:11:00.000Z", "Commerce", "commodity_sale", "Sold Laranite");
  e.item = "Laranite", e.amount = 12000.75, e.quantity = 96;
  put(e);
  e = add(2, "2025-07-02T09:12:00.000Z", "Location", "location_inventory",
          "Location inventory accessed");
  e.location = "New Babbage";
  put(e);
  e = add(2, "2025-07-02T09:13:00.000Z", "Vehicles", "CLocalPlayer::OnQuantumTravelStart",
          "Quantum travel");
  e.summary = "Quantum travel to fuel_depot";
  put(e);
  e = add(2, "2025-07-02T09:14:00.000Z", "Other", "Progress", "Progress");
  e.details_json = R"({"note":"Fuel 50%"})", e.raw_sanitized = "<..> Progress 100 done";
  put(e);
  e = add(2, "2025-07-02T09:15:00.000Z", "Missions", "mission_completed", "Contract Complete: C");
  e.mission_id = "m-2", e.objective_id = "o-9";
  put(e);
  e = add(2, "2025-07-02T09:16:00.000Z", "Missions", "mission_reward", "Reward A2");
  e.mission_id = "m-1", e.amount = 1000;  // a second title in the group of m-1
  put(e);
  e = add(2, "2025-07-02T09:16:00.000Z", "Missions", "mission_completed", "Contract Complete: 0");
  e.mission_id = "m-1";
  put(e);
  e = add(2, "2025-07-02T09:15:00.000Z", "Social", "Party Invite", "Party Invite");
  e.details_json = "[1,2]";
  put(e);

  e = add(3, "2025-06-30T08:01:00.000Z", "Other", "Noise", "Noise");
  put(e);
  put(e);  // the same time twice: newest id first
  e = add(3, "2025-06-30T08:02:00.000Z", "Combat", "Actor Death", "Actor Death");
  e.location = "Area18", e.amount = 0.25;
  put(e);
}

}  // namespace keldra::testing

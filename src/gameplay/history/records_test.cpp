/*
 * Checks the JSON writers and the details parser against exact expected text: key order, null for
 * absent and non-finite values, full unsigned 64-bit counts, text that is not UTF-8, nesting in
 * snapshots and drill-downs, and the RFC 3339 form of the current time. Most cases compare the
 * whole written string, so any change to key order, number format or escaping makes them fail.
 */
#include "gameplay/history/records.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <regex>

namespace keldra {
namespace {

// The leading "[" is cut off again by substr(1). A writer that cleared `out` instead of appending
// to it would lose its own opening brace here, and the string comparison would fail.
template <class T>
std::string write(const T& record, void (*writer)(const T&, std::string&)) {
  std::string out = "[";  // writers append to what is there
  writer(record, out);
  return out.substr(1);
}

// Only the required strings are set, so every optional and the default details object show their
// empty forms. The summary shows a quote being escaped while the ü is kept as raw bytes, and the
// raw text shows a newline written as \n.
TEST(RecordsTest, EventWithAbsentValuesWritesEveryKeyInOrder) {
  GameEvent e;
  e.id = -4;
  e.session_id = 9;
  e.occurred_at = "2025-07-11T19:35:21.950Z";
  e.severity = "Notice";
  e.category = "Other";
  e.event_type = "AttachmentReceived";
  e.title = "Attachment Received";
  e.summary = "Übergabe \"quoted\"";
  e.raw_sanitized = "raw\nline";
  EXPECT_EQ(write(e, serialize_game_event),
            R"({"id":-4,"sessionId":9,"occurredAt":"2025-07-11T19:35:21.950Z","severity":"Notice",)"
            R"("category":"Other","eventType":"AttachmentReceived","title":"Attachment Received",)"
            R"("summary":"Übergabe \"quoted\"","details":{},"rawSanitized":"raw\nline",)"
            R"("amount":null,"quantity":null,"location":null,"item":null,"missionId":null,)"
            R"("objectiveId":null})");
}

// Whitespace around an object is accepted and dropped, as in the second case, but any other
// trailing text turns the whole value into {}.
TEST(RecordsTest, DetailsKeepAnObjectAsStoredAndReadAnythingElseAsEmpty) {
  struct Case {
    std::string stored;
    std::string written;
  };
  const Case cases[] = {
      {R"({"b":"1","a":"2"})", R"({"b":"1","a":"2"})"},  // stored key order kept
      {" {\"k\":[1,{\"x\":null}]} \n", R"({"k":[1,{"x":null}]})"},
      {"not json", "{}"},
      {R"({"a":"1"} trailing)", "{}"},
      {"[1,2]", "{}"},  // only objects are details
      {"\"text\"", "{}"},
      {"null", "{}"},
      {"", "{}"},
      {"{\"a\":\"\xFF\"}", "{}"},  // a string that is not UTF-8 is no JSON
  };
  for (const Case& c : cases)
    EXPECT_EQ(parse_event_details(c.stored).dump(), c.written) << c.stored;
}

// 0.1 + 0.2 is not exactly 0.3, so comparing with == after a parse shows that the writer prints
// enough digits for the double to read back exactly.
TEST(RecordsTest, DoublesReadBackExactlyAndNonFiniteAreNull) {
  GameplaySummary s;
  s.credits_earned = std::numeric_limits<double>::infinity();
  s.credits_spent = 0.1 + 0.2;
  std::string json = write(s, serialize_gameplay_summary);
  EXPECT_NE(json.find(R"("creditsEarned":null,)"), std::string::npos) << json;
  auto parsed = nlohmann::json::parse(json);
  EXPECT_EQ(parsed["creditsSpent"].get<double>(), 0.1 + 0.2);

  GameEvent e;
  e.amount = 5;  // an integer column value read as a double
  e.quantity = std::nan("");
  parsed = nlohmann::json::parse(write(e, serialize_game_event));
  EXPECT_TRUE(parsed["amount"].is_number());
  // Because amount is a double, the integer 5 is written as a number that reads back as 5.0.
  EXPECT_EQ(parsed["amount"].get<double>(), 5.0);
  EXPECT_TRUE(parsed["quantity"].is_null());

  // A default group keeps its empty strings as "" and its zero count as 0, while only the
  // non-finite amount becomes null.
  DetailGroup g;
  g.amount = -std::numeric_limits<double>::infinity();
  EXPECT_EQ(write(g, serialize_detail_group),
            R"({"key":"","label":"","context":null,"count":0,"amount":null,"lastSeen":null})");
}

// A default status writes false for each flag, null for each optional and 0 for each count except
// the one that was set.
TEST(RecordsTest, StatusAndSessionNullsAndFlags) {
  GameplayStatus status;
  status.indexed_sessions = 3;
  EXPECT_EQ(write(status, serialize_gameplay_status),
            R"({"available":false,"monitoring":false,"indexing":false,"logPath":null,)"
            R"("channel":null,"currentSessionId":null,"indexedSessions":3,"queuedBackups":0,)"
            R"("lastEventAt":null,"lastError":null})");

  GameSession session;
  session.id = 7;
  session.channel = "PTU";
  session.started_at = "2025-07-11T19:35:21.950Z";
  session.event_count = 18446744073709551615ull;  // counts are unsigned 64-bit
  session.source_name = "Game.log";
  session.imported = true;
  // The largest uint64 value is written out in full digits, not rounded through a double.
  EXPECT_EQ(write(session, serialize_game_session),
            R"({"id":7,"channel":"PTU","build":null,"startedAt":"2025-07-11T19:35:21.950Z",)"
            R"("endedAt":null,"eventCount":18446744073709551615,"sourceName":"Game.log",)"
            R"("imported":true})");
}

// Two bad fields go through one writer; the output must still parse afterwards.
TEST(RecordsTest, TextThatIsNotUtf8NeverThrowsOutOfAWriter) {
  GameplayStatus status;
  status.log_path = "/games/\xC3(bad";
  status.last_error = std::string("\xFF\xFE", 2);
  std::string out;
  EXPECT_NO_THROW(serialize_gameplay_status(status, out));
  EXPECT_NO_THROW(nlohmann::json::parse(out));
  EXPECT_NE(out.find("\xEF\xBF\xBD"), std::string::npos);  // U+FFFD in place of the bad bytes
}

// Keys are read back in order through ordered_json to check that the nested records keep the
// snapshot's own field order.
TEST(RecordsTest, SnapshotAndDrilldownNestTheirRecords) {
  GameplaySnapshot snapshot;
  snapshot.fetched_at = "2024-05-23T18:04:11+00:00";
  snapshot.category_counts = {{"Cargo", 2}};
  snapshot.total_matching_events = 2;
  auto parsed = nlohmann::ordered_json::parse(write(snapshot, serialize_gameplay_snapshot));
  std::vector<std::string> keys;
  for (auto& [key, value] : parsed.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"fetchedAt", "status", "summary", "categoryCounts",
                                            "sessions", "events", "totalMatchingEvents"}));
  EXPECT_EQ(parsed["categoryCounts"].dump(), R"([{"category":"Cargo","count":2}])");
  EXPECT_EQ(parsed["sessions"].dump(), "[]");
  EXPECT_EQ(parsed["summary"]["totalSessions"], 0);

  GameplayDrilldown drilldown;
  drilldown.metric = "sessions";
  // A total amount of zero is written as 0.0, so double fields keep a decimal point even when
  // their value is a whole number.
  EXPECT_EQ(write(drilldown, serialize_gameplay_drilldown),
            R"({"metric":"sessions","title":"","description":"","totalRecords":0,)"
            R"("totalAmount":0.0,"groups":[],"events":[]})");
}

// The fraction group is optional and allows only 3, 6 or 9 digits. The second call, made for the
// failure message, may show a different time from the one that was matched.
TEST(RecordsTest, NowIsRfc3339InUtc) {
  const std::regex form(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.(\d{3}|\d{6}|\d{9}))?\+00:00)");
  EXPECT_TRUE(std::regex_match(now_rfc3339(), form)) << now_rfc3339();
}

}  // namespace
}  // namespace keldra

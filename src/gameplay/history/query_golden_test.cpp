// Pins the exact JSON the page receives for one snapshot and one drill-down.

#include <gtest/gtest.h>

#include <regex>

#include "gameplay/history/drilldown_query.h"
#include "gameplay/history/history_fixture_test_util.h"
#include "gameplay/history/snapshot_query.h"

namespace keldra {
namespace {

// Writes one session, three events and a tracker state; both expected strings below depend on
// every field here, so any change means rewriting them.
void fill(testing::HistoryFixture& h) {
  testing::FixtureSession s = testing::session_at(1, "2025-07-11T19:35:21.950Z", "9873572");
  s.channel = "LIVE";
  s.ended_at = "2025-07-11T21:02:00.004Z";
  // The stored count is 2 though three events are added, and the expected JSON shows 2, so
  // sessions report this column as written.
  s.event_count = 2;
  s.source_name = "Game Build(9873572) 11 Jul 25 (19 35 21).log";
  s.imported = 1;
  h.add_session(s);

  testing::FixtureEvent buy;
  buy.occurred_at = "2025-07-11T19:40:00.000Z";
  buy.category = "Commerce";
  buy.event_type = "item_purchase";
  buy.title = "Bought Medical Pen";
  buy.summary = "Bought 2 × Medical Pen at Lorville for 250.5 aUEC";
  buy.details_json = R"({"Shop":"Lorville","Item":"Medical Pen","Price":"250.5"})";
  buy.raw_sanitized = "<2025-07-11T19:40:00.000Z> [Notice] <ShopPurchase> Item[Medical Pen]";
  buy.amount = 250.5;
  buy.quantity = 2;
  buy.location = "Lorville";
  buy.item = "Medical Pen";
  h.add_event(buy);

  testing::FixtureEvent lost;
  // This time has no milliseconds, yet as text it still sorts after 19:40:00.000Z, which puts this
  // event first in the expected events list.
  lost.occurred_at = "2025-07-11T19:41:00Z";
  lost.severity = "Error";
  lost.category = "Connection";
  lost.event_type = "Disconnect";
  lost.title = "Disconnect";
  lost.summary = "Connection lost \"gateway\"";
  // This text is no JSON object, so the lenient parse in map_event_row turns it into the {} seen
  // in the expected details.
  lost.details_json = "not json";
  lost.raw_sanitized = "<2025-07-11T19:41:00Z> [Error] Connection lost";
  // This row appears with missionId "m-1" in the expected JSON while missionsCompleted stays 0.
  lost.mission_id = "m-1";
  h.add_event(lost);

  // With the default severity and type it is the oldest event, so it falls outside the page of 2
  // but still counts toward totalEvents 3 and Connection's count of 2.
  testing::FixtureEvent login;  // makes the category counts differ
  login.occurred_at = "2025-07-11T19:36:00.000Z";
  login.category = "Connection";
  login.event_type = "Login Completed";
  h.add_event(login);

  // The status object echoes these values; with this path, the expected status has available false
  // and monitoring true.
  h.tracker->update([](TrackerFields& f) {
    f.log_path = "/nonexistent/StarCitizen/LIVE/Game.log";
    f.monitoring = true;
    f.current_session_id = 1;
    f.indexed_sessions = 1;
    f.last_event_at = "2025-07-11T19:41:00Z";
  });
}

TEST(QueryGoldenTest, SnapshotJson) {
  testing::HistoryFixture h;
  fill(h);
  // The last argument 2 is the page size: events lists ids 2 and 1, while totalMatchingEvents is
  // still 3.
  auto snap =
      run_snapshot_query(h.state(), std::nullopt, std::nullopt, std::nullopt, std::nullopt, 2);
  ASSERT_OK(snap);
  std::string json;
  serialize_gameplay_snapshot(*snap, json);
  // fetchedAt is the time of the query, so it is matched by pattern (UTC offset +00:00, fraction
  // optional) and replaced with a fixed marker before comparing.
  const std::regex fetched(R"(^\{"fetchedAt":"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d+)?\+00:00")");
  ASSERT_TRUE(std::regex_search(json, fetched)) << json;
  json = std::regex_replace(json, fetched, R"({"fetchedAt":"<now>")");
  // Doubles are written with a decimal point (quantity 2.0, creditsEarned 0.0), and the quote
  // inside the summary is escaped.
  EXPECT_EQ(
      json,
      R"({"fetchedAt":"<now>","status":{"available":false,"monitoring":true,"indexing":false,)"
      R"("logPath":"/nonexistent/StarCitizen/LIVE/Game.log","channel":"LIVE",)"
      R"("currentSessionId":1,"indexedSessions":1,"queuedBackups":0,)"
      R"("lastEventAt":"2025-07-11T19:41:00Z","lastError":null},"summary":{"totalSessions":1,)"
      R"("totalEvents":3,"gameplayEvents":3,"creditsEarned":0.0,"creditsSpent":250.5,)"
      R"("missionsCompleted":0,"purchases":1,"cargoActions":0,"locationsVisited":1,)"
      R"("disconnects":1},"categoryCounts":[{"category":"Connection",)"
      R"("count":2},{"category":"Commerce","count":1}],"sessions":[{"id":1,"channel":"LIVE",)"
      R"("build":"9873572","startedAt":"2025-07-11T19:35:21.950Z",)"
      R"("endedAt":"2025-07-11T21:02:00.004Z","eventCount":2,)"
      R"("sourceName":"Game Build(9873572) 11 Jul 25 (19 35 21).log","imported":true}],)"
      R"("events":[{"id":2,"sessionId":1,"occurredAt":"2025-07-11T19:41:00Z","severity":"Error",)"
      R"("category":"Connection","eventType":"Disconnect","title":"Disconnect",)"
      R"("summary":"Connection lost \"gateway\"","details":{},)"
      R"("rawSanitized":"<2025-07-11T19:41:00Z> [Error] Connection lost","amount":null,)"
      R"("quantity":null,"location":null,"item":null,"missionId":"m-1",)"
      R"("objectiveId":null},{"id":1,"sessionId":1,"occurredAt":"2025-07-11T19:40:00.000Z",)"
      R"("severity":"Notice","category":"Commerce","eventType":"item_purchase",)"
      R"("title":"Bought Medical Pen",)"
      R"("summary":"Bought 2 × Medical Pen at Lorville for 250.5 aUEC",)"
      R"("details":{"Shop":"Lorville","Item":"Medical Pen","Price":"250.5"},)"
      R"("rawSanitized":"<2025-07-11T19:40:00.000Z> [Notice] <ShopPurchase> Item[Medical Pen]",)"
      R"("amount":250.5,"quantity":2.0,"location":"Lorville","item":"Medical Pen",)"
      R"("missionId":null,"objectiveId":null}],"totalMatchingEvents":3})");
}

TEST(QueryGoldenTest, DrilldownJson) {
  testing::HistoryFixture h;
  fill(h);
  // Metric purchases for session 1: only the item_purchase row matches, giving one group keyed by
  // its item with its location as context.
  auto d = run_drilldown_query(h.state(), "purchases", 1, std::nullopt, std::nullopt);
  ASSERT_OK(d);
  std::string json;
  serialize_gameplay_drilldown(*d, json);
  EXPECT_EQ(
      json,
      R"({"metric":"purchases","title":"Purchases",)"
      R"("description":"Every recorded item and commodity purchase, including quantity, )"
      R"(price, item, and location when logged.",)"
      R"("totalRecords":1,"totalAmount":250.5,"groups":[{"key":"Medical Pen",)"
      R"("label":"Medical Pen","context":"Lorville","count":1,"amount":250.5,)"
      R"("lastSeen":"2025-07-11T19:40:00.000Z"}],"events":[{"id":1,"sessionId":1,)"
      R"("occurredAt":"2025-07-11T19:40:00.000Z","severity":"Notice","category":"Commerce",)"
      R"("eventType":"item_purchase","title":"Bought Medical Pen",)"
      R"("summary":"Bought 2 × Medical Pen at Lorville for 250.5 aUEC",)"
      R"("details":{"Shop":"Lorville","Item":"Medical Pen","Price":"250.5"},)"
      R"("rawSanitized":"<2025-07-11T19:40:00.000Z> [Notice] <ShopPurchase> Item[Medical Pen]",)"
      R"("amount":250.5,"quantity":2.0,"location":"Lorville","item":"Medical Pen",)"
      R"("missionId":null,"objectiveId":null}]})");
}

}  // namespace
}  // namespace keldra

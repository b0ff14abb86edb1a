/*
 * Tests classify_line against hand-built lines and the log file under KELDRA_FIXTURES_DIR. A table
 * of cases fixes every ParsedEvent field for lines that show one rule each, such as category row
 * order, type precedence, pair handling, redaction, the team-tag cut and titles. Further tests
 * cover identity forms found by shape, the length cuts, JSON escaping, megabyte lines built to
 * backtrack, and the lenient number lookup. A shared OwnerIdentity is fed a log that never states
 * its owner. The real log is also checked for leftover identities and exact per-category counts.
 */
#include "gameplay/capture/classifier.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "base/text.h"
#include "gameplay/capture/identity_redaction.h"
#include "gameplay/capture/owner_identity.h"
#include "gameplay/capture/patterns.h"

namespace keldra {
namespace {

using namespace std::chrono;
using std::nullopt;

// A fixed clock makes occurred_at checkable for lines without a timestamp; the 250 ms shows that
// milliseconds survive into kNowText.
const system_clock::time_point kNow = sys_days{2026y / December / 16} + 9h + 250ms;
// kNowText is what rfc3339_utc gives for kNow: an explicit +00:00 offset rather than "Z".
constexpr const char* kNowText = "2026-12-16T09:00:00.250+00:00";
// Most case lines start with this stamp, which is why Expected's default occurred_at repeats its
// text.
constexpr const char* kT = "<2025-07-11T19:35:21.950Z>";

// The first six fields are set in order by braces. The defaults fit a t() line that has no
// severity match and no typed values.
struct Expected {
  std::string category, event_type, title, summary, details, raw;
  std::string severity = "Info";
  std::string occurred_at = "2025-07-11T19:35:21.950Z";
  std::optional<double> amount{}, quantity{};
  std::optional<std::string> location{}, item{}, mission_id{}, objective_id{};
  bool session_end = false;
};

struct Case {
  std::string name;
  std::string line;
  std::optional<Expected> expected;  // nullopt: the line yields no event
};

// Prefixes kT and one space, giving the usual log line head.
std::string t(const std::string& rest) { return kT + std::string(" ") + rest; }

std::vector<Case> cases() {
  std::vector<Case> c;
  // The whole line trims to nothing, so it gives no event.
  c.push_back({"white space only", " \t \xC2\xA0", nullopt});
  c.push_back({"no name, no admitted word", "Just some text", nullopt});
  // A stamp and a tag are not enough: with no name found and no diagnostic word, nothing comes
  // back.
  c.push_back({"timestamped line without a name", t("[Notice] <Startup Settings> ok"), nullopt});
  {
    // The leading spaces leave no timestamp to read, so occurred_at is kNowText and severity stays
    // Info despite "[Error]". "crash" makes the name Diagnostic. With no "<Diagnostic>" tag, the
    // summary is the whole trimmed line, while raw keeps the spaces.
    Expected e{"Diagnostics", "Diagnostic", "Diagnostic", "<x> [Error] <Foo> crash", "{}",
               "  <x> [Error] <Foo> crash"};
    e.occurred_at = kNowText;
    c.push_back({"spaces before the timestamp", "  <x> [Error] <Foo> crash", e});
  }
  {
    // "connection lost" supplies the Diagnostic name and "error" puts it in Diagnostics. The Warn
    // copy has no Diagnostics line word, so it falls to Other but keeps the Diagnostic type.
    Expected e{"Diagnostics", "Diagnostic", "Diagnostic", t("[Error] Connection lost to server"),
               "{}", t("[Error] Connection lost to server")};
    e.severity = "Error";
    c.push_back({"nameless error line", t("[Error] Connection lost to server"), e});
    Expected other = e;
    other.category = "Other";
    other.severity = "Warn";
    other.summary = other.raw = t("[Warn] Connection lost to server");
    c.push_back({"nameless line without diagnostic words", t("[Warn] Connection lost to server"),
                 other});
  }
  {
    // Exact name: the Location category, the location_inventory type, and location taken from the
    // Location pair.
    Expected e{"Location", "location_inventory", "Location inventory accessed",
               "Requesting inventory for Location[Stanton_ArcCorp_Area18]",
               R"({"Location":"Stanton_ArcCorp_Area18"})",
               t("[Notice] <RequestLocationInventory> Requesting inventory for "
                 "Location[Stanton_ArcCorp_Area18]")};
    e.severity = "Notice";
    e.location = "Stanton_ArcCorp_Area18";
    c.push_back({"location inventory", e.raw, e});
    // Lowered, the name still hits the Location row, but the case-sensitive type check misses. The
    // type and title stay the name itself.
    Expected lower{"Location", "requestlocationinventory", "requestlocationinventory", "x", "{}",
                   t("<requestlocationinventory> x")};
    c.push_back({"location inventory in small letters", lower.raw, lower});
    // The "auec" line word is found in the Commerce row, which comes before the Location row.
    Expected commerce{"Commerce", "location_inventory", "Location inventory accessed",
                      "spent 5 aUEC", "{}", t("<RequestLocationInventory> spent 5 aUEC")};
    c.push_back({"aUEC takes the location name to Commerce", commerce.raw, commerce});
  }
  {
    // "MissionShopOpened" holds both "mission" and "shop"; the Missions row is checked first.
    Expected e{"Missions", "MissionShopOpened", "Mission Shop Opened", "x", "{}",
               t("<MissionShopOpened> x")};
    c.push_back({"Missions before Commerce", e.raw, e});
    // "AUEC" is found because the line words are tested in the lowered line.
    Expected commerce{"Commerce", "WalletUpdate", "Wallet Update", "balance 500 AUEC", "{}",
                      t("<WalletUpdate> balance 500 AUEC")};
    c.push_back({"aUEC in any case", commerce.raw, commerce});
  }
  {
    const std::string line = t(
        "[Notice] <SHUDEvent_OnNotification> Added notification \"Contract Accepted:  Deliver "
        "Cargo \" [3] to queue. New queue size: 1, MissionId: [abc], ObjectiveId: [] "
        "[Team_CoreGameplayFeatures][Missions][Comms]");
    // The title is the notification text with its trailing space gone. "MissionId: [abc]" is not a
    // key[value] pair, so the details stay {} and mission_id is empty. The summary ends before the
    // team tags.
    Expected e{"Missions", "contract_accepted", "Contract Accepted:  Deliver Cargo",
               "Added notification \"Contract Accepted:  Deliver Cargo \" [3] to queue. New queue "
               "size: 1, MissionId: [abc], ObjectiveId: []",
               "{}", line};
    e.severity = "Notice";
    c.push_back({"contract accepted notification", line, e});
  }
  {
    const std::string line = t(
        "[Notice] <SHUDEvent_OnNotification> Added notification \"Awarded 12,500 aUEC\" price[99]");
    // The awarded 12,500 replaces price's 99 as the amount, while the price pair stays in the
    // details.
    Expected e{"Missions", "mission_reward", "Awarded 12,500 aUEC",
               "Added notification \"Awarded 12,500 aUEC\" price[99]", R"({"price":"99"})", line};
    e.severity = "Notice";
    e.amount = 12500;
    c.push_back({"award overrides the price", line, e});
    const std::string bad = t("<Reward> awarded 1.2.3 aUEC payout[40]");
    // "reward" is no Missions word, so "auec" makes this Commerce. With no notification, the title
    // is the fallback text.
    Expected keep{"Commerce", "mission_reward", "Mission reward received",
                  "awarded 1.2.3 aUEC payout[40]", R"({"payout":"40"})", bad};
    keep.amount = 40;
    c.push_back({"award that does not parse keeps the look-up", bad, keep});
  }
  {
    // "systemquit" in the lowered name selects the Connection row, and SystemQuit sets both the
    // type and the session end.
    Expected e{"Connection", "session_ended", "Game session ended", "CSystem::Quit invoked", "{}",
               t("[Notice] <SystemQuit> CSystem::Quit invoked")};
    e.severity = "Notice";
    e.session_end = true;
    c.push_back({"system quit", e.raw, e});
    // The line phrase wins the type and "mission" in the name wins the category, yet the session
    // end is still set.
    Expected both{"Missions", "contract_accepted", "Contract accepted",
                  "contract accepted then quit", "{}",
                  t("<CMissionSystemQuit> contract accepted then quit")};
    both.session_end = true;
    c.push_back({"session end is independent of the type", both.raw, both});
  }
  {
    Expected e{"Vehicles", "CLocalPlayer::OnQuantumTravelStart", "On Quantum Travel Start",
               "from Crusader", "{}", t("<CLocalPlayer::OnQuantumTravelStart> from Crusader")};
    c.push_back({"class prefix", e.raw, e});
    // humanize of a name that ends in "::" gives an empty title.
    Expected empty{"Other", "CFoo::", "", "y", "{}", t("<CFoo::> y")};
    c.push_back({"name ending in ::", empty.raw, empty});
  }
  {
    Expected e{"Other", "TestEvent", "Test Event", "k[1] k[2]", R"({"k":"2"})",
               t("<TestEvent> k[1] k[2]")};
    c.push_back({"last pair wins", e.raw, e});
    // The empty MissionId is skipped, mission_id supplies "42", and missionId is added to the
    // details.
    Expected m{"Other", "TestEvent", "Test Event", "MissionId[] mission_id[42]",
               R"({"MissionId":"","missionId":"42","mission_id":"42"})",
               t("<TestEvent> MissionId[] mission_id[42]")};
    m.mission_id = "42";
    c.push_back({"mission id copied into the details", m.raw, m});
    // "x 5" is the first number key's value and does not parse, so unitAmount is never tried and
    // quantity stays empty.
    Expected q{"Other", "TestEvent", "Test Event", "quantity[x 5] unitAmount[3]",
               R"({"quantity":"x 5","unitAmount":"3"})", t("<TestEvent> quantity[x 5] unitAmount[3]")};
    c.push_back({"only the first number key is tried", q.raw, q});
  }
  {
    const std::string line = t("<TestEvent> localplayer[Bob] email[a@b.c] note[x]");
    Expected e{"Other", "TestEvent", "Test Event", "localplayer[redacted] email[redacted] note[x]",
               R"({"email":"[redacted]","localplayer":"[redacted]","note":"x"})",
               t("<TestEvent> localplayer[redacted] email[redacted] note[x]")};
    c.push_back({"sensitive keys", line, e});
    // "auth_token=abc123" is no bracket pair: auth_token_regex redacts it in the text, and it
    // never enters the details.
    const std::string tokens = t("<TestEvent> auth_token=abc123, playerName[Ann] AuthKey[k]");
    Expected a{"Other", "TestEvent", "Test Event",
               "auth_token=[redacted], playerName[redacted] AuthKey[redacted]",
               R"({"AuthKey":"[redacted]","playerName":"[redacted]"})",
               t("<TestEvent> auth_token=[redacted], playerName[redacted] AuthKey[redacted]")};
    c.push_back({"tokens and identities", tokens, a});
    const std::string forms = t("[Notice] <SHUDEvent_OnNotification> Added notification \"Hail from "
                                "player 4242\" nickname=\"Zorblat\" geid: 4242 [Team_Social]");
    // The category comes from "shudevent_onnotification", and the title is the notification after
    // redaction.
    Expected f{"Missions", "SHUDEvent_OnNotification", "Hail from player [redacted]",
               "Added notification \"Hail from player [redacted]\" nickname=\"[redacted]\" geid: [redacted]",
               "{}",
               t("[Notice] <SHUDEvent_OnNotification> Added notification \"Hail from player [redacted]\" "
                 "nickname=\"[redacted]\" geid: [redacted] [Team_Social]")};
    f.severity = "Notice";
    c.push_back({"identity forms beyond pairs", forms, f});
  }
  {
    // After trimming, the text starts with "[Team_X]" with no leading space, so nothing is cut.
    Expected e{"Other", "TestEvent", "Test Event", "[Team_X]", "{}", t("<TestEvent> [Team_X]")};
    c.push_back({"only a team tag", e.raw, e});
    Expected two{"Other", "TestEvent", "Test Event", "a [Team_A] b", "{}",
                 t("<TestEvent> a [Team_A] b [Team_B] c")};
    c.push_back({"cut at the last team tag", two.raw, two});
  }
  {
    const std::string line = t(
        "[Notice] <CEntityComponentShopUIProvider::SendShopBuyRequest> Sending buy request "
        "shopName[Shop_Area18] itemName[Arclight_Pistol] quantity[2] client_price[1,250.50 aUEC] "
        "[Team_Commerce][Shops]");
    // client_price is the first amount key and gives 1250.5. The JSON keys come out in byte order,
    // which puts client_price before itemName.
    Expected e{"Commerce", "item_purchase", "Purchased Arclight_Pistol",
               "Sending buy request shopName[Shop_Area18] itemName[Arclight_Pistol] quantity[2] "
               "client_price[1,250.50 aUEC]",
               R"({"client_price":"1,250.50 aUEC","itemName":"Arclight_Pistol","quantity":"2","shopName":"Shop_Area18"})",
               line};
    e.severity = "Notice";
    e.amount = 1250.5;
    e.quantity = 2;
    e.item = "Arclight_Pistol";
    e.location = "Shop_Area18";
    c.push_back({"shop purchase", line, e});
  }
  {
    // "shop" in the lowered name gives Commerce. With no item, the title falls back to "Sold
    // item".
    Expected sale{"Commerce", "item_sale", "Sold item", "x", "{}", t("<SendShopSellRequest> x")};
    c.push_back({"sale without an item", sale.raw, sale});
    // The name becomes the type unchanged, and since it equals item_sale's text the title is the
    // sale title. No row matches, so the category is Other.
    Expected named{"Other", "item_sale", "Sold item", "y", "{}", t("<item_sale> y")};
    c.push_back({"a name that is a type text", named.raw, named});
    // Without "completed", MissionEnded does not decide the type, so the name search finds
    // SendCommodityBuyRequest. "mission" still decides the category.
    Expected ended{"Commerce", "commodity_purchase", "Commodity purchase", "failed", "{}",
                   t("<MissionEnded_SendCommodityBuyRequest> failed")};
    ended.category = "Missions";
    c.push_back({"MissionEnded without completed goes on", ended.raw, ended});
    Expected done{"Missions", "mission_completed", "Mission completed", "Completed",
                  R"({"MissionId":"m-1","ObjectiveId":"o-2","missionId":"m-1"})",
                  t("<MissionEnded> MissionId[m-1] ObjectiveId[o-2] Completed")};
    // The summary keeps the pairs; only the text before the tag is dropped.
    done.summary = "MissionId[m-1] ObjectiveId[o-2] Completed";
    done.mission_id = "m-1";
    done.objective_id = "o-2";
    c.push_back({"mission completed", done.raw, done});
  }
  {
    // Blank notification text still counts as present, so contract_accepted gets an empty title;
    // no row matches, so Other.
    const std::string line = t("<CSCLoadingPlatformManager::OnNotification> Added notification \"   \" contract accepted");
    Expected e{"Other", "contract_accepted", "", "Added notification \"   \" contract accepted", "{}",
               line};
    c.push_back({"empty notification text gives an empty title", line, e});
  }
  return c;
}

TEST(ClassifyLine, Examples) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    // kNow is passed so cases without a timestamp compare against kNowText.
    const auto ev = classify_line(c.line, kNow);
    // An event where none is expected, or the reverse, stops the case before its fields are read.
    ASSERT_EQ(ev.has_value(), c.expected.has_value());
    if (!ev) continue;
    const Expected& e = *c.expected;
    EXPECT_EQ(ev->category, e.category);
    EXPECT_EQ(ev->event_type, e.event_type);
    EXPECT_EQ(ev->title, e.title);
    EXPECT_EQ(ev->summary, e.summary);
    EXPECT_EQ(ev->details_json, e.details);
    EXPECT_EQ(ev->raw_sanitized, e.raw);
    EXPECT_EQ(ev->severity, e.severity);
    EXPECT_EQ(ev->occurred_at, e.occurred_at);
    EXPECT_EQ(ev->amount, e.amount);
    EXPECT_EQ(ev->quantity, e.quantity);
    EXPECT_EQ(ev->location, e.location);
    EXPECT_EQ(ev->item, e.item);
    EXPECT_EQ(ev->mission_id, e.mission_id);
    EXPECT_EQ(ev->objective_id, e.objective_id);
    EXPECT_EQ(ev->is_session_end, e.session_end);
  }
}

// The identity forms found by their shape, each with its near misses: in the
// raw line, the summary and the details alike, everything around them kept.
TEST(ClassifyLine, IdentityFormsByShape) {
  struct Case {
    std::string text, redacted, details;
  };
  const Case cases[] = {
      // an inventory naming a location is the player's own: its GEID goes,
      // learned or not; entity ids after an inventory key stay
      {"Request[3] Inventory[202011112222:Location:5501]",
       "Request[3] Inventory[[redacted]:Location:5501]",
       R"({"Inventory":"[redacted]:Location:5501","Request":"3"})"},
      {"Source[2020111122] SourceInventory[202011:Container:0] inventoryID[2020111122223333] "
       "TargetInventory[2020111122:x] Target[2020111122] Data[2020111122]",
       "Source[2020111122] SourceInventory[202011:Container:0] inventoryID[2020111122223333] "
       "TargetInventory[2020111122:x] Target[2020111122] Data[2020111122]",
       R"({"Data":"2020111122","Source":"2020111122","SourceInventory":"202011:Container:0",)"
       R"("Target":"2020111122","TargetInventory":"2020111122:x","inventoryID":"2020111122223333"})"},
      {"Request[12345] Inventory[12345:Location:5501] Location[202011112222] Inventory[x:202011112222]",
       "Request[12345] Inventory[12345:Location:5501] Location[202011112222] Inventory[x:202011112222]",
       R"({"Inventory":"x:202011112222","Location":"202011112222","Request":"12345"})"},
      // the account id of a URN
      {"account urn urn:sc:platform:account:integer:4242424 urn[urn:sc:platform:account:integer:4242424]",
       "account urn urn:sc:platform:account:integer:[redacted] urn[urn:sc:platform:account:integer:[redacted]]",
       R"({"urn":"urn:sc:platform:account:integer:[redacted]"})"},
      {"urn:sc:platform:ship:integer:4242424", "urn:sc:platform:ship:integer:4242424", "{}"},
      // the session id of the process start
      {"Process sc-client started (Local: 0f8e1a2b-3c4d-4e5f-8a9b-0c1d2e3f4a5b. Env: pub-sc-alpha-410) "
       "cmd[Local: 0F8E1A2B-3C4D-4E5F-8A9B-0C1D2E3F4A5B]",
       "Process sc-client started (Local: [redacted]. Env: pub-sc-alpha-410) cmd[Local: [redacted]]",
       R"({"cmd":"Local: [redacted]"})"},
      {"localAddr=<local>:16 (Local: 12300. Env: pub)", "localAddr=<local>:16 (Local: 12300. Env: pub)",
       "{}"},
      // the handle among " - " pairs of the account
      {"Character: createdAt 1750347497127 - geid 202011112222 - accountId 4242424 - name SomeHandle "
       "- state STATE_CURRENT",
       "Character: createdAt 1750347497127 - geid [redacted] - accountId [redacted] - name [redacted] "
       "- state STATE_CURRENT",
       "{}"},
      {"Character: name SomeHandle - geid 202011112222", "Character: name [redacted] - geid [redacted]",
       "{}"},
      {"Ship: name Polaris - port_name Bay_3 - state Docked; geid 2020 - port_name Bay_4",
       "Ship: name Polaris - port_name Bay_3 - state Docked; geid [redacted] - port_name Bay_4", "{}"},
      // a quoted name with its bracketed digit id
      {"Stowed 'Medical Pen' [3] for 'SomeHandle' [202011112222] by storing item",
       "Stowed 'Medical Pen' [3] for '[redacted]' [redacted] by storing item", "{}"},
      {"CActor::Kill: 'SomeHandle' [202011112222] in zone 'Zone_A' killed by \"Other\" [202033334444]",
       "CActor::Kill: '[redacted]' [redacted] in zone 'Zone_A' killed by \"[redacted]\" [redacted]", "{}"},
      // an entity's name with its id stays beside another player's that goes
      {"Platform manager 'LoadingPlatformManager_ShipElevator_HangarSmallTop' [1234567890123] called by "
       "'Some_Other_Handle' [202011112222]",
       "Platform manager 'LoadingPlatformManager_ShipElevator_HangarSmallTop' [1234567890123] called by "
       "'[redacted]' [redacted]",
       "{}"},
      {"Stored 'Medical Pen' [99999] and \"Ammo\" [12] 'Box'[202011112222]",
       "Stored 'Medical Pen' [99999] and \"Ammo\" [12] 'Box'[202011112222]", "{}"},
      // a bracketed digit id after a redacted name
      {"Player: SomeHandle [202011112222] - ATC: hello Player[Bob] [202011112222]",
       "Player: [redacted] [redacted] - ATC: hello Player[redacted] [redacted]",
       R"({"Player":"[redacted]"})"},
      {"Player: SomeHandle [12345] Pad [202011112222]", "Player: [redacted] [12345] Pad [202011112222]",
       "{}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Each text follows "[Notice] <Ev>" with no team tag, so the summary is exactly the redacted
    // text.
    const auto ev = classify_line(t("[Notice] <Ev> " + c.text), kNow);
    ASSERT_TRUE(ev);
    EXPECT_EQ(ev->raw_sanitized, t("[Notice] <Ev> " + c.redacted));
    EXPECT_EQ(ev->summary, c.redacted);
    EXPECT_EQ(ev->details_json, c.details);
  }
}

TEST(ClassifyLine, CategoryRowsInOrder) {
  // "<Foo> login here" stays Other because the Connection row has no line words. "<VehicleKill>"
  // is Vehicles because that row precedes Combat. "memory" and "error" reach Diagnostics as line
  // words.
  const std::pair<std::string, std::string> rows[] = {
      {"<ObjectiveUpdate> x", "Missions"},          {"<CShopKiosk> x", "Commerce"},
      {"<CommodityUIProvider> x", "Commerce"},      {"<Foo> 3 auec", "Commerce"},
      {"<InventoryOpen> x", "Cargo"},                {"<Foo> cargo grid", "Cargo"},
      {"<FreightElevatorMove> x", "Cargo"},          {"<Warehouse> x", "Cargo"},
      {"<DockingStart> x", "Vehicles"},              {"<Foo> in hangar 2", "Vehicles"},
      {"<Actor_Death> x", "Combat"},                 {"<Foo> DestructionLevel 2", "Combat"},
      {"<KillFeed> x", "Combat"},                    {"<LoginDone> x", "Connection"},
      {"<Foo> login here", "Other"},                 {"<FriendList> x", "Social"},
      {"<Foo> party invite", "Social"},              {"<FrameStall> x", "Diagnostics"},
      {"<Foo> out of memory", "Diagnostics"},        {"<Foo> some ERROR", "Diagnostics"},
      {"<Foo> fine", "Other"},                       {"<VehicleKill> x", "Vehicles"},
  };
  for (const auto& [rest, category] : rows) {
    const auto ev = classify_line(t(rest), kNow);
    ASSERT_TRUE(ev) << rest;
    EXPECT_EQ(ev->category, category) << rest;
  }
}

TEST(ClassifyLine, LongValuesAndLinesAreCut) {
  // A 600-character value is cut to 497 characters plus "...", which is 500.
  const std::string value(600, 'v');
  auto ev = classify_line(t("<TestEvent> note[" + value + "]"), kNow);
  ASSERT_TRUE(ev);
  EXPECT_EQ(ev->details_json, R"({"note":")" + std::string(497, 'v') + R"(..."})");

  // The 5000 w's push both cuts: raw to 4000 characters and the summary to 500. Both are measured
  // on the redacted text.
  const std::string line = t("<TestEvent> playerName[Zed] ") + std::string(5000, 'w');
  ev = classify_line(line, kNow);
  ASSERT_TRUE(ev);
  EXPECT_EQ(count_chars(ev->raw_sanitized), 4000u);
  const std::string redacted = t("<TestEvent> playerName[redacted] ") + std::string(5000, 'w');
  EXPECT_EQ(ev->raw_sanitized, redacted.substr(0, 3997) + "...");
  EXPECT_EQ(ev->summary, ("playerName[redacted] " + std::string(5000, 'w')).substr(0, 497) + "...");
}

TEST(ClassifyLine, JsonEscapesOnlyWhatJsonNeeds) {
  // Quote, backslash, tab and 0x01 are escaped. The two high bytes pass through unchanged.
  auto ev = classify_line(t("<TestEvent> a[\"q\" \\ \t\x01\xC3\xA9]"), kNow);
  ASSERT_TRUE(ev);
  EXPECT_EQ(ev->details_json, "{\"a\":\"\\\"q\\\" \\\\ \\t\\u0001\xC3\xA9\"}");
}

// Megabyte lines built to make the patterns backtrack: each comes back (the
// match limit ends a runaway match as no match) and stays within the cuts.
TEST(ClassifyLine, HostileLinesEndWithinTheMatchLimit) {
  // Each line is at least 1 MiB; the loop only checks events that do come back.
  const std::size_t mb = 1 << 20;
  std::string big = t("<BigEvent> ");
  while (big.size() < mb) big += "key[value] playerName[x] auth=tok ";
  const std::string lines[] = {
      big,
      t("<Bad\xFF> disconnect \xC3\x28 \xFF\xFE value[\xE2\x82]"),
      std::string(mb, '['),
      std::string(mb, ']') + " crash",
      "<" + std::string(mb, '<') + "> crash",
      t("<Letters> ") + std::string(mb, 'a') + " crash",
  };
  for (const std::string& line : lines) {
    const auto ev = classify_line(line, kNow);
    if (!ev) continue;
    EXPECT_TRUE(is_valid_utf8(ev->raw_sanitized));
    EXPECT_TRUE(is_valid_utf8(ev->details_json));
    EXPECT_LE(count_chars(ev->raw_sanitized), 4000u);
    EXPECT_LE(count_chars(ev->summary), 500u);
  }
  // The invalid bytes are decoded lossily: the category stays Other, and the broken value becomes
  // a single replacement character in the details.
  const auto bad = classify_line(lines[1], kNow);
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->category, "Other");
  EXPECT_EQ(bad->details_json, "{\"value\":\"\xEF\xBF\xBD\"}");
}

// A log that never states its owner (reworded statements, a cut log, an
// excerpt): the real log without its statement lines, with the player's own
// inventory and a container in the forms of a newer build. The inventory's
// GEID goes from every field, learned or not; the container's id stays.
TEST(ClassifyLine, RealGameLogThatNeverStatesItsOwner) {
  // Statement lines are dropped so the owner is never learned from the log.
  std::ifstream in(KELDRA_FIXTURES_DIR "/live-4.2-wine.log", std::ios::binary);
  ASSERT_TRUE(in);
  std::vector<std::string> lines;
  int statements = 0;
  for (std::string line; std::getline(in, line);) {
    // A fresh OwnerIdentity per line tells whether that one line states the owner.
    OwnerIdentity stated;
    stated.learn(line);
    if (!stated.empty()) {
      ++statements;
      continue;
    }
    lines.push_back(line);
  }
  ASSERT_EQ(statements, 7);
  const std::string stamp = "<2025-07-11T19:36:00.000Z> [Notice] ";
  // The player's inventory GEID appears in location-inventory forms, and a container id appears
  // beside it.
  for (const char* line :
       {"<RequestLocationInventory> Player[DualWieldCargo] requested inventory for Location[Stanton_ArcCorp] "
        "Inventory[1652095720084:Location:3372] Request[4]",
        "<CEntityComponentItemTransfer::MoveItem> SourceInventory[1652095720084:Location:3372] "
        "TargetInventory[200000004821:Container:0] inventoryID[1652095720084:Location:3372] quantity[1]",
        "<InventoryManagement::OnContainerChanged> Inventory[200000004821:Container:0] Data[200000004821]"})
    lines.push_back(stamp + line);

  OwnerIdentity owner;
  int containers = 0;
  for (const std::string& line : lines) {
    // owner is shared across lines, as in a real capture, yet stays empty because no line states
    // it.
    const auto ev = classify_line(line, kNow, owner);
    if (!ev) continue;
    const std::string location = ev->location.value_or(""), item = ev->item.value_or("");
    for (const std::string* field : {&ev->raw_sanitized, &ev->summary, &ev->title, &ev->details_json, &location, &item})
      EXPECT_EQ(field->find("1652095720084"), std::string::npos) << *field;
    // The second and third added lines each keep the container id in raw and details: 2 x 2 = 4.
    containers += ev->raw_sanitized.find("200000004821:Container:0") != std::string::npos;
    containers += ev->details_json.find("200000004821:Container:0") != std::string::npos;
  }
  EXPECT_TRUE(owner.empty());
  EXPECT_EQ(containers, 4);
}

TEST(LookupNumberField, FirstTokenWithoutCommas) {
  // "[redacted]" and "" are skipped as values, so both give nothing, as does "1.2.3".
  const std::pair<std::string, std::optional<double>> cases[] = {
      {"1,250.50 aUEC", 1250.5}, {"  7 units", 7},  {"-2e3", -2000}, {"x 5", nullopt},
      {"1.2.3", nullopt},        {"", nullopt},     {"[redacted]", nullopt},
      {"1\xE2\x80\x83" "2", 1},  // em space separates tokens
  };
  for (const auto& [text, value] : cases) {
    Details d{{"price", text}};
    EXPECT_EQ(lookup_number_field(d, {"price", "amount"}), value) << text;
  }
  Details d{{"amount", "9"}, {"price", ""}};
  EXPECT_EQ(lookup_number_field(d, {"price", "amount"}), 9);  // empty value: next key
  // parse_log_number accepts the text INF as infinity.
  EXPECT_TRUE(std::isinf(lookup_number_field({{"price", "INF"}}, {"price"}).value_or(0)));
}

// Every event of a real log is redacted and well formed.
TEST(ClassifyLine, RealGameLog) {
  std::ifstream in(KELDRA_FIXTURES_DIR "/live-4.2-wine.log", std::ios::binary);
  ASSERT_TRUE(in);
  std::string line;
  int events = 0;
  std::map<std::string, int> by_category;
  while (std::getline(in, line)) {
    // getline leaves the CR of a CRLF line, and classify_line expects no terminator.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto ev = classify_line(line, kNow);
    if (!ev) continue;
    ++events;
    ++by_category[ev->category];
    // nothing the redaction covers is left to redact
    EXPECT_EQ(redact(identity_regex(), ev->raw_sanitized), ev->raw_sanitized);
    EXPECT_EQ(redact(auth_token_regex(), ev->raw_sanitized), ev->raw_sanitized);
    EXPECT_EQ(redact_identity_forms(ev->raw_sanitized), ev->raw_sanitized);
    // the owner's GEID, account id, handle and session ids in the log's many forms
    for (const char* id : {"1652095720084", "4776423", "DualWieldCargo", "5a83b401bbe4", "c96ab9ed"}) {
      for (const std::string* field : {&ev->raw_sanitized, &ev->summary, &ev->title, &ev->details_json})
        EXPECT_EQ(field->find(id), std::string::npos) << id << " in " << *field;
    }
    EXPECT_FALSE(ev->category.empty());
    EXPECT_EQ(ev->details_json.front(), '{');
  }
  // 24 + 22 + 1 + 2 + 138 + 1 = 188, so every event falls into one of these six categories.
  EXPECT_EQ(events, 188);
  const std::map<std::string, int> expected{{"Cargo", 24},      {"Connection", 22}, {"Diagnostics", 1},
                                            {"Missions", 2},    {"Other", 138},     {"Social", 1}};
  EXPECT_EQ(by_category, expected);
}

}  // namespace
}  // namespace keldra

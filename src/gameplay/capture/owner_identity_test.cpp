#include "gameplay/capture/owner_identity.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gameplay/capture/classifier.h"
#include "gameplay/capture/identity_redaction.h"
#include "gameplay/capture/patterns.h"

namespace keldra {
namespace {

using namespace std::chrono;

const system_clock::time_point kNow = sys_days{2026y / December / 16} + 9h;

std::string t(const std::string& rest) { return "<2025-07-11T19:35:29.766Z> [Notice] " + rest; }

// The three ways the game's logs state their owner, for an invented owner.
const std::vector<std::string> kStatements = {
    t("<AccountLoginCharacterStatus_Character> Character: createdAt 1750347497127 - updatedAt "
      "1751798118845 - geid 2024555666777 - accountId 5550123 - name KestrelWing - state STATE_CURRENT "
      "[Team_GameServices][Login]"),
    t("<Legacy login response> [CIG-net] User Login Success - Handle[KestrelWing] - Time[112854639]"),
    t("<Expect Incoming Connection> session=5a83b4 node_id=0000 nickname=\"KestrelWing\" "
      "playerGEID=2024555666777 [Team_Network]"),
};

TEST(OwnerIdentity, LearnsWhatTheLogStatesAndNothingElse) {
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {kStatements[0], {"2024555666777", "5550123", "KestrelWing"}},
      {kStatements[1], {"KestrelWing"}},
      {kStatements[2], {"KestrelWing", "2024555666777"}},
      {"Character: name Zed-Q_9 - geid 77777", {"77777", "Zed-Q_9"}},
      // no statement, or a value of no owner's shape
      {"Ship: name Polaris - geid 2024555666777 - state Docked", {}},
      {"Character: createdAt 1 - name Polaris - state Docked", {}},
      {"nickname=\"KestrelWing\" session=5a83b4", {}},
      {"Login Success - Handle[Ke] - geid 2024", {}},
      {"nickname=\"KestrelWing\" playerGEID=4242", {"KestrelWing"}},
      {"nickname=\"KestrelWing\" playerGEID=2024555666777x", {"KestrelWing"}},
      // the local player's own notification lines
      {t("<SHUDEvent_OnNotification> KestrelWing[2024555666777] - CSCLocalPlayerNotifications::"
         "OnCommunicationFinished - CommunicationFinished[KestrelWing]"),
       {"KestrelWing", "2024555666777"}},
      {"Zed-Q_9[77777] - CSCLocalPlayerNotifications", {"Zed-Q_9", "77777"}},
      {"x Ke[2024555666777] - CSCLocalPlayerNotifications", {}},
      {"KestrelWing[4242] - CSCLocalPlayerNotifications", {}},
      {"KestrelWing[] - CSCLocalPlayerNotifications", {}},
      {"[2024555666777] - CSCLocalPlayerNotifications", {}},
      {"KestrelWing[2024555666777] CSCLocalPlayerNotifications", {}},
      {"KestrelWing[2024555666777x] - CSCLocalPlayerNotifications", {}},
  };
  for (const auto& [line, values] : cases) {
    OwnerIdentity owner;
    owner.learn(line);
    EXPECT_EQ(owner.values(), values) << line;
  }
}

// A log whose only statements are the local player's notification lines:
// the handle and GEID go from the line that names them and every line after.
TEST(OwnerIdentity, LearnedFromTheLocalPlayersNotifications) {
  const std::string lines[] = {
      t("<CSCLocalPlayerNotifications::OnCommunicationStart> SIIIN[2024555666777] - "
        "CSCLocalPlayerNotifications::OnCommunicationStart - Started comms [Team_Social]"),
      t("<CommunicationFinished> CommunicationFinished[SIIIN] channel 4 StatusUpdate (2024555666777) done"),
      t("<Ping> SIIIN says hello to 2024555666777 and SIIINx 12024555666777"),
  };
  OwnerIdentity owner;
  int events = 0;
  for (const std::string& line : lines) {
    const auto ev = classify_line(line, kNow, owner);
    ASSERT_TRUE(ev) << line;
    ++events;
    for (const std::string* field : {&ev->raw_sanitized, &ev->summary, &ev->title, &ev->details_json}) {
      std::string rest = *field;
      for (const char* kept : {"SIIINx", "12024555666777"})
        if (auto at = rest.find(kept); at != std::string::npos) rest.erase(at, std::string_view(kept).size());
      EXPECT_EQ(rest.find("SIIIN"), std::string::npos) << *field;
      EXPECT_EQ(rest.find("2024555666777"), std::string::npos) << *field;
    }
    if (events == 3) {
      EXPECT_NE(ev->raw_sanitized.find("SIIINx 12024555666777"), std::string::npos) << ev->raw_sanitized;
    }
  }
  EXPECT_EQ(owner.values(), (std::vector<std::string>{"SIIIN", "2024555666777"}));
}

// Every learned value goes from every field, in forms no rule names; what
// only looks like one stays.
TEST(OwnerIdentity, RemovedWhereverItStands) {
  OwnerIdentity owner;
  for (const std::string& line : kStatements) {
    const auto ev = classify_line(line, kNow, owner);  // the login line is no event, as in the game's logs
    if (!ev) continue;
    for (const char* value : {"KestrelWing", "2024555666777", "5550123"})
      EXPECT_EQ(ev->raw_sanitized.find(value), std::string::npos) << ev->raw_sanitized;
  }
  ASSERT_EQ(owner.values().size(), 3u);

  struct Case {
    std::string line, raw, details, title, item, location;
  };
  const Case cases[] = {
      // the handle as a key, its value the GEID
      {"<InventoryGrant> KestrelWing[2024555666777] Count[3]",
       "<InventoryGrant> [redacted][[redacted]] Count[3]", R"({"Count":"3","[redacted]":"[redacted]"})",
       "Inventory Grant", "", ""},
      // the GEID in brackets of a new kind, and in an inventory key
      {"<EntityOwner> ownerRef<2024555666777> owner={2024555666777} Inventory[2024555666777:Location:5501]",
       "<EntityOwner> ownerRef<[redacted]> owner={[redacted]} Inventory[[redacted]:Location:5501]",
       R"({"Inventory":"[redacted]:Location:5501"})", "Entity Owner", "", ""},
      // the handle and the account id in free text
      {"<PartyInvite> Welcome aboard, KestrelWing! account 5550123 (crew 4)",
       "<PartyInvite> Welcome aboard, [redacted]! account [redacted] (crew 4)", "{}", "Party Invite", "", ""},
      // item, location and the title made of them
      {"<SendShopBuyRequest> shopName[KestrelWing's Hangar] itemName[Helmet of KestrelWing] quantity[2]",
       "<SendShopBuyRequest> shopName[[redacted]'s Hangar] itemName[Helmet of [redacted]] quantity[2]",
       R"({"itemName":"Helmet of [redacted]","quantity":"2","shopName":"[redacted]'s Hangar"})",
       "Purchased Helmet of [redacted]", "Helmet of [redacted]", "[redacted]'s Hangar"},
      // a notification's title and an event name
      {"<SHUDEvent_OnNotification> Added notification \"Welcome back, KestrelWing: \" [7]",
       "<SHUDEvent_OnNotification> Added notification \"Welcome back, [redacted]: \" [7]", "{}",
       "Welcome back, [redacted]:", "", ""},
      {"<CPlayer::KestrelWing> spawned", "<CPlayer::[redacted]> spawned", "{}", "[redacted]", "", ""},
      // near misses: entity ids, longer words and numbers, counts
      {"<MoveItem> SourceInventory[202011112222:Container:0] Target[2024555666] quantity[5550] "
       "Vehicle 'ANVL_Hornet_2024555666999' [2024555666999]",
       "<MoveItem> SourceInventory[202011112222:Container:0] Target[2024555666] quantity[5550] "
       "Vehicle 'ANVL_Hornet_2024555666999' [2024555666999]",
       R"({"SourceInventory":"202011112222:Container:0","Target":"2024555666","quantity":"5550"})",
       "Move Item", "", ""},
      {"<Chat> KestrelWingman xKestrelWing KestrelWing_Locker KestrelWing2 12024555666777 "
       "20245556667770 555012 5550123x",
       "<Chat> KestrelWingman xKestrelWing KestrelWing_Locker KestrelWing2 12024555666777 "
       "20245556667770 555012 5550123x",
       "{}", "Chat", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const auto ev = classify_line(t(c.line), kNow, owner);
    ASSERT_TRUE(ev);
    EXPECT_EQ(ev->raw_sanitized, t(c.raw));
    EXPECT_EQ(ev->details_json, c.details);
    EXPECT_EQ(ev->title, c.title);
    EXPECT_EQ(ev->item.value_or(""), c.item);
    EXPECT_EQ(ev->location.value_or(""), c.location);
    for (const std::string& field : {ev->summary, ev->event_type, ev->title, ev->details_json})
      EXPECT_EQ(owner.redact(field), field);
  }
  // Learned for one log only: a line alone keeps what it does not state itself.
  const auto alone = classify_line(t("<Chat> Welcome aboard, KestrelWing!"), kNow);
  ASSERT_TRUE(alone);
  EXPECT_EQ(alone->raw_sanitized, t("<Chat> Welcome aboard, KestrelWing!"));
}

// Amounts and quantities are numbers, read from the line as written, even
// when one equals a learned id; the stored texts stay redacted.
TEST(OwnerIdentity, NumbersEqualToALearnedIdStayNumbers) {
  OwnerIdentity owner;
  owner.learn(kStatements[0]);
  const auto ev = classify_line(
      t("<CEntityComponentShopUIProvider::SendShopBuyRequest> client_price[5550123] quantity[2024555666777] "
        "itemName[Pen]"),
      kNow, owner);
  ASSERT_TRUE(ev);
  EXPECT_EQ(ev->amount, 5550123);
  EXPECT_EQ(ev->quantity, 2024555666777);
  EXPECT_EQ(ev->details_json, R"({"client_price":"[redacted]","itemName":"Pen","quantity":"[redacted]"})");
  EXPECT_EQ(ev->summary, "client_price[[redacted]] quantity[[redacted]] itemName[Pen]");
}

// A text full of values and near misses: every whole value found once, in
// one pass, whatever the number of values.
TEST(OwnerIdentity, RedactsEveryWholeValueOfALongText) {
  OwnerIdentity owner;
  owner.learn(kStatements[0]);
  std::string text, expected;
  for (int i = 0; i < 20000; ++i) {
    text += "KestrelWing 5550123,KestrelWingman 2024555666777x ";
    expected += "[redacted] [redacted],KestrelWingman 2024555666777x ";
  }
  EXPECT_EQ(owner.redact(text), expected);
  EXPECT_EQ(redact_identity_forms(text, &owner), expected);
}

}  // namespace
}  // namespace keldra

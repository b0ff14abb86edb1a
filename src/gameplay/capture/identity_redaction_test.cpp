#include "gameplay/capture/identity_redaction.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>

#include "base/text.h"
#include "gameplay/capture/classifier.h"
#include "gameplay/capture/patterns.h"

namespace keldra {
namespace {

std::string upper(std::string_view word) {
  std::string out(word);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// Whether another word of the table with `use` is found in `word`, at its end
// (`at_end`) or anywhere: then `word` acts by that word, not by its own entry.
bool holds_other_word(std::string_view word, unsigned use, bool at_end) {
  const std::string lower = ascii_lower(word);
  for (const IdentityWord& other : kIdentityWords) {
    const std::string o = ascii_lower(other.word);
    if (!(other.uses & use) || o == lower) continue;
    if (at_end ? lower.ends_with(o) : lower.find(o) != std::string::npos) return true;
  }
  return false;
}

// Each word of the table does what its uses say, in any letter case and at
// the end of a longer word, and nothing a use it lacks would do.
TEST(IdentityWords, EachUseActs) {
  for (const IdentityWord& w : kIdentityWords) {
    const std::string word(w.word);
    SCOPED_TRACE(word);
    for (const std::string& key : {word, upper(word), "local" + word}) {
      // kBeforeBracket: the pair pattern, its quick test and redact
      const bool bracket = (w.uses & kBeforeBracket) || holds_other_word(key, kBeforeBracket, true);
      EXPECT_EQ(identity_regex().find(key + "[v]").has_value(), bracket) << key;
      if (bracket) {
        EXPECT_TRUE(may_hold_identity_pair(ascii_lower(key + "[v]"))) << key;
        EXPECT_EQ(redact(identity_regex(), "a " + key + "[v] b"), "a " + key + "[redacted] b");
      }
      // kBeforeValue: the line's value forms
      const bool value = (w.uses & kBeforeValue) || holds_other_word(key, kBeforeValue, true);
      EXPECT_EQ(redact_identity_forms(key + "=abc x"), value ? key + "=[redacted] x" : key + "=abc x");
      EXPECT_EQ(redact_identity_forms(key + ": 4242"), value ? key + ": [redacted]" : key + ": 4242");
      // kInPairKey: the details' key check, and the stored pair
      const bool pair = (w.uses & kInPairKey) || holds_other_word(key, kInPairKey, false);
      EXPECT_EQ(is_sensitive_key(key + "_x"), pair) << key;
      const auto ev = classify_line("<t> <Ev> " + key + "Z[v]");
      ASSERT_TRUE(ev);
      EXPECT_EQ(ev->details_json, pair ? "{\"" + key + "Z\":\"[redacted]\"}" : "{\"" + key + "Z\":\"v\"}");
    }
    // Under the pattern's Unicode case folding "ſ" matches s: the quick test
    // still lets such a pair through.
    if ((w.uses & kBeforeBracket) && word.find('s') != std::string::npos) {
      std::string folded = word;
      folded.replace(folded.find('s'), 1, "\xC5\xBF");
      EXPECT_TRUE(identity_regex().find(folded + "[v]")) << folded;
      EXPECT_TRUE(may_hold_identity_pair(ascii_lower(folded + "[v]"))) << folded;
    }
  }
  // Beside the table's words, a key or a word with none in it is nothing.
  EXPECT_FALSE(identity_regex().find("players"));
  EXPECT_FALSE(is_sensitive_key("itemName"));
}

TEST(IdentityScan, ValuesAfterTheWords) {
  const std::pair<std::string, std::string> cases[] = {
      {R"(sessionId="a1b2-c3" next)", R"(sessionId="[redacted]" next)"},
      {R"(SESSIONID="a1b2-c3")", R"(SESSIONID="[redacted]")"},
      {"nickname='Zorblat Vex'", "nickname='[redacted]'"},
      {"NickName='Zorblat'", "NickName='[redacted]'"},
      {"session=9f8e7d,next", "session=[redacted],next"},
      {"Session=9f8e7d;x", "Session=[redacted];x"},
      {"geid: 4242 more", "geid: [redacted] more"},
      {"GEID:4242", "GEID:[redacted]"},
      {"@host_session:   'shard_7'", "@host_session:   '[redacted]'"},
      {"player [Zorblat] left", "player [redacted] left"},
      {"Player [] left", "Player [redacted] left"},
      {"accountId 1234567 - name", "accountId [redacted] - name"},
      {"ACCOUNTID 1234567", "ACCOUNTID [redacted]"},
      {"to player 4", "to player [redacted]"},
      {"localPlayerGEID=777\xC2\xA0x", "localPlayerGEID=[redacted]\xC2\xA0x"},  // ends at NBSP
      {"playerName=Zo\xC3\xABl x", "playerName=[redacted] x"},
      {"nickname=\"Zorblat rest", "nickname=[redacted] rest"},  // unclosed: up to the space
      {R"(session=abc nickname="Zorblat" playerGEID=4242 [Team_Network])",
       R"(session=[redacted] nickname="[redacted]" playerGEID=[redacted] [Team_Network])"},
      // no identity word, no value form, or nothing to hide: as written
      {"playerCount=3", "playerCount=3"},
      {"player joined", "player joined"},
      {"CLocalPlayer::OnQuantumTravelStart", "CLocalPlayer::OnQuantumTravelStart"},
      {R"(nickname="" session= geid: )", R"(nickname="" session= geid: )"},
      {"player [never closed", "player [never closed"},
      {"accountid  12", "accountid  12"},
      {"IsMultiplayer[1] player[x]", "IsMultiplayer[1] player[x]"},  // the pair rules' business
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(redact_identity_forms(in), out) << in;
}

// The edges of the shapes; a redacted text comes back as it is.
TEST(IdentityScan, IdentitiesByShape) {
  const std::pair<std::string, std::string> cases[] = {
      // an inventory naming a location is the player's own: its GEID goes;
      // a container's and any other entity's id stays
      {"Inventory[202011:Location:5] SourceInventory[2020111122:Location:0] inventoryID[202011:Location:x]",
       "Inventory[[redacted]:Location:5] SourceInventory[[redacted]:Location:0] inventoryID[[redacted]:Location:x]"},
      {"TargetInventory[202011:Location:5] Target[202011:Location:] Data[202011:Location:] Source[202011:Location:]",
       "TargetInventory[[redacted]:Location:5] Target[[redacted]:Location:] Data[[redacted]:Location:] "
       "Source[[redacted]:Location:]"},
      {"Inventory[202011] SourceInventory[202011:Container:0] 9_Inventory[202011] Inventory[202011",
       "Inventory[202011] SourceInventory[202011:Container:0] 9_Inventory[202011] Inventory[202011"},
      {"Inventory[20201] Inventory[202011x] XInventory[202011] Inventory [202011]",
       "Inventory[20201] Inventory[202011x] XInventory[202011] Inventory [202011]"},
      {"Inventory[20201:Location:5] Inventory[202011x:Location:5] XInventory[202011:Location:5] "
       "Inventory [202011:Location:5] Inventory[202011:location:5] Inventory[x202011:Location:5]",
       "Inventory[20201:Location:5] Inventory[202011x:Location:5] XInventory[202011:Location:5] "
       "Inventory [202011:Location:5] Inventory[202011:location:5] Inventory[x202011:Location:5]"},
      {"urn:sc:platform:account:integer:7 ACCOUNT:INTEGER:7 account:integer:x",
       "urn:sc:platform:account:integer:[redacted] ACCOUNT:INTEGER:[redacted] account:integer:x"},
      {"Local: 0f8e1a2b-3c4d-4e5f-8a9b-0c1d2e3f4a5b", "Local: [redacted]"},
      {"Local: 0f8e1a2b-3c4d-4e5f-8a9b-0c1d2e3f4a5 Local: 0f8e1a2b-3c4d-4e5f-8a9b-0c1d2e3f4a5bc "
       "Local:0f8e1a2b-3c4d-4e5f-8a9b-0c1d2e3f4a5b Local: 0f8e1a2b_3c4d-4e5f-8a9b-0c1d2e3f4a5b",
       "Local: 0f8e1a2b-3c4d-4e5f-8a9b-0c1d2e3f4a5 Local: 0f8e1a2b-3c4d-4e5f-8a9b-0c1d2e3f4a5bc "
       "Local:0f8e1a2b-3c4d-4e5f-8a9b-0c1d2e3f4a5b Local: 0f8e1a2b_3c4d-4e5f-8a9b-0c1d2e3f4a5b"},
      // the account key may sit any number of pairs away, on either side
      {"name A - x 1 - y 2 - GEID 3", "name [redacted] - x 1 - y 2 - GEID [redacted]"},
      {"accountId 4 - x 1 - Name 'Some Handle' - z 9", "accountId [redacted] - x 1 - Name '[redacted]' - z 9"},
      {"name A - x 1 | accountId 4", "name A - x 1 | accountId [redacted]"},
      {"geid 1 - name A - name B; name C - x 1", "geid [redacted] - name [redacted] - name [redacted]; name C - x 1"},
      {"nickname=\"Zed\" [2020111122] '' [2020111122] 'a' [2020111122",
       "nickname=\"[redacted]\" [redacted] '' [2020111122] 'a' [2020111122"},
      {"it's 'Zed' [2020111122], 'Ann' [2020111122]", "it's '[redacted]' [redacted], '[redacted]' [redacted]"},
      // an entity's name with its id stays: its own id ends it, it has three
      // or more parts and a serial, or a word naming a kind of thing stands
      // before it
      {"platform manager 'LoadingPlatformManager_ShipElevator_HangarSmallTop' [2020111122] "
       "'ANVL_Hornet_2020111122' [2020111122] 'ANVL_Hornet_F7C_2873645123' [2020111122]",
       "platform manager 'LoadingPlatformManager_ShipElevator_HangarSmallTop' [2020111122] "
       "'ANVL_Hornet_2020111122' [2020111122] 'ANVL_Hornet_F7C_2873645123' [2020111122]"},
      {"Vehicle 'ANVL_Hornet_F7C' [2020111122] in Zone  'OOC_Stanton_1' [2020111122] ITEM 'x' [2020111122] "
       "container \"Box\" [2020111122] entity 'Door' [2020111122] object 'A' [2020111122] Platform 'Pad' [2020111122]",
       "Vehicle 'ANVL_Hornet_F7C' [2020111122] in Zone  'OOC_Stanton_1' [2020111122] ITEM 'x' [2020111122] "
       "container \"Box\" [2020111122] entity 'Door' [2020111122] object 'A' [2020111122] Platform 'Pad' [2020111122]"},
      // anywhere else it is a player's, however many parts it has
      {"'Zed_Q' [2020111122] 'Zed-Q_9' [2020111122] 'Hornet_9' [2020111122]",
       "'[redacted]' [redacted] '[redacted]' [redacted] '[redacted]' [redacted]"},
      {"Kill: 'Big_Bad_Wolf' [2020111122] by 'A_B_C-d' [2020111122] for 'Ab_Cd_12345' [2020111122] "
       "Player 'The_Big_Bad_Wolf' [2020111122] managers 'Zed' [2020111122] Lift 'Loading_Ship_Elevator' [2020111122]",
       "Kill: '[redacted]' [redacted] by '[redacted]' [redacted] for '[redacted]' [redacted] "
       "Player '[redacted]' [redacted] managers '[redacted]' [redacted] Lift '[redacted]' [redacted]"},
      {"[redacted] [2020111122] [redacted]  [2020111122] x[redacted] [2020111122x]",
       "[redacted] [redacted] [redacted]  [2020111122] x[redacted] [2020111122x]"},
  };
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(redact_identity_forms(in), out) << in;
    EXPECT_EQ(redact_identity_forms(out), out) << out;
  }

  // A detail value: the words' forms are the line's only; the key tells an
  // inventory's value.
  const std::tuple<std::string, std::string, std::string> values[] = {
      {"Inventory", "202011112222:Location:5501", "[redacted]:Location:5501"},
      {"SourceInventory", "202011112222:Location:5501 Inventory[202011112222:Location:1",
       "[redacted]:Location:5501 Inventory[[redacted]:Location:1"},
      {"Location", "202011112222:Location:5501", "202011112222:Location:5501"},
      {"Inventory", "202011112222:Container:5501", "202011112222:Container:5501"},
      {"Inventory", "202011112222", "202011112222"},
      {"Inventory", "12345:Location:5501", "12345:Location:5501"},
      {"x", "a Inventory[202011112222", "a Inventory[202011112222"},
      {"x", "x (Local: 0f8e1a2b-3c4d-4e5f-8a9b-0c1d2e3f4a5b)", "x (Local: [redacted])"},
      {"x", "nickname=Zed geid 4", "nickname=Zed geid 4"},
  };
  for (const auto& [key, value, out] : values) EXPECT_EQ(redact_detail_value(key, value), out) << value;
}

}  // namespace
}  // namespace keldra

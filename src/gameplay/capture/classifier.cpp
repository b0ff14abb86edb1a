/*
 * Turns one log line into a ParsedEvent, or into nothing. classify_line first repairs bytes that
 * are not UTF-8 and lets OwnerIdentity learn from the line. It then takes the event name from
 * event_name_regex, or "Diagnostic" when a diagnostic word appears; a line with neither gives
 * nothing. From the name and the lowered line it derives the category and type, the key[value]
 * details and the typed fields. It also builds the redacted raw text, summary, title, timestamp
 * and severity. The details map is redacted by key and by the owner's values, then written out as
 * a JSON object.
 */
#include "gameplay/capture/classifier.h"

#include <string.h>

#include <array>

#include "base/text.h"
#include "gameplay/capture/identity_redaction.h"
#include "gameplay/capture/owner_identity.h"
#include "gameplay/capture/patterns.h"
#include "gameplay/store/event_vocabulary.h"

namespace keldra {
namespace {

using Words = std::initializer_list<std::string_view>;

// The search is case-sensitive; callers pass lowered text where case must not matter.
bool contains(std::string_view text, std::string_view word) {
  return find_bytes(text, word) != std::string_view::npos;
}

bool contains_any(std::string_view text, Words words) {
  for (std::string_view w : words)
    if (contains(text, w)) return true;
  return false;
}

// A row matches when any name word occurs in the lowered name or any line word occurs in the
// lowered line; an empty list never matches.
struct CategoryRule {
  std::string_view category;
  Words name_words;
  Words line_words;
};

// First matching row wins; "Location" is an exact-name row checked in place.
std::string_view category_for(std::string_view lower_name, std::string_view lower_line) {
  // Row order decides overlaps: "VehicleKill" holds both "vehicle" and "kill" and lands in
  // Vehicles, because that row comes before Combat.
  static const std::array<CategoryRule, 9> rules{{
      {category::kMissions, {"mission", "objective", "shudevent_onnotification"}, {}},
      {category::kCommerce, {"shop", "commodityuiprovider"}, {"auec"}},
      {category::kLocation, {}, {}},
      {category::kCargo, {"inventory", "freightelevator", "warehouse"}, {"cargo"}},
      {category::kVehicles, {"vehicle", "docking", "landing", "quantum"}, {"hangar"}},
      {category::kCombat, {"kill", "death"}, {"destructionlevel"}},
      {category::kConnection, {"login", "channel", "session", "disconnect", "systemquit"}, {}},
      {category::kSocial, {"social", "friend"}, {"party"}},
      {category::kDiagnostics, {"stall"}, {"fatal error", "crash", "memory", "error"}},
  }};
  for (const CategoryRule& rule : rules) {
    // The Location row holds no words, so only an exact lowered name matches it. Because it sits
    // third, "<RequestLocationInventory> spent 5 aUEC" still goes to Commerce.
    if (rule.category == category::kLocation) {
      if (lower_name == "requestlocationinventory") return rule.category;
      continue;
    }
    if (contains_any(lower_name, rule.name_words) || contains_any(lower_line, rule.line_words))
      return rule.category;
  }
  return category::kOther;
}

// Line phrases are checked first, so "contract accepted" anywhere in the line beats any name. Name
// checks use the unlowered name and are case-sensitive. When nothing matches, the name itself is
// the type.
std::string event_type_for(const std::string& name, std::string_view lower_line) {
  if (contains(lower_line, "contract accepted")) return std::string(event_type::kContractAccepted);
  // "award" also matches "awarded", and both words are tested in the lowered line, so case does
  // not matter.
  if (contains(lower_line, "award") && contains(lower_line, "auec")) return std::string(event_type::kMissionReward);
  if (contains(name, "ObjectiveComplete")) return std::string(event_type::kObjectiveCompleted);
  if (contains(name, "MissionEnded") && contains(lower_line, "completed")) return std::string(event_type::kMissionCompleted);
  static const std::array<std::pair<std::string_view, std::string_view>, 4> by_name{{
      {"SendShopBuyRequest", event_type::kItemPurchase},
      {"SendShopSellRequest", event_type::kItemSale},
      {"SendCommodityBuyRequest", event_type::kCommodityPurchase},
      {"SendCommoditySellRequest", event_type::kCommoditySale},
  }};
  // This is a substring test, so "CEntityComponentShopUIProvider::SendShopBuyRequest" gives
  // item_purchase.
  for (const auto& [word, type] : by_name)
    if (contains(name, word)) return std::string(type);
  // This is an exact, case-sensitive comparison: "requestlocationinventory" falls through and
  // keeps its own name as the type.
  if (name == "RequestLocationInventory") return std::string(event_type::kLocationInventory);
  if (contains(name, "SystemQuit")) return std::string(event_type::kSessionEnded);
  return name;
}

// The keys the typed numbers are read from, in order of preference.
const Words kQuantityKeys = {"quantity", "unitAmount", "Entities"};
const Words kAmountKeys = {"client_price", "price", "payout", "amount"};

// Keys must match exactly and case-sensitively, so "Quantity" is not a number key.
bool is_number_key(std::string_view key) {
  for (Words keys : {kQuantityKeys, kAmountKeys})
    for (std::string_view k : keys)
      if (key == k) return true;
  return false;
}

// The line's pairs as stored, and the values of the number keys as written:
// an amount is a number even when it equals a learned id. `owner`: only when
// the line holds one of its values.
struct LinePairs {
  Details details;
  // These are keyed by the key as written, never owner-redacted, so the typed lookups see the
  // original value.
  Details numbers;
};

// Map assignment means a repeated key keeps its last value: "k[1] k[2]" stores "2".
LinePairs collect_details(std::string_view line, const OwnerIdentity* owner) {
  LinePairs pairs;
  for_each_detail_pair(line, [&](std::string_view key, std::string_view value, const Match&) {
    std::string stored_key = owner ? owner->redact(key) : std::string(key);
    // A sensitive key's value becomes kRedacted whatever it holds. Other values are redacted by
    // key and owner, then cut to 500 characters; a 600-char value becomes 497 chars plus "...".
    pairs.details[std::move(stored_key)] = is_sensitive_key(key)
                                               ? std::string(kRedacted)
                                               : truncate_chars(redact_detail_value(key, value, owner), 500);
    if (is_number_key(key)) pairs.numbers[std::string(key)] = truncate_chars(value, 500);
  });
  return pairs;
}

// The value of every sensitive key[value] pair replaced, as the details do.
std::string redact_sensitive_pairs(std::string_view text) {
  std::string out;
  std::size_t copied = 0;
  for_each_detail_pair(text, [&](std::string_view key, std::string_view, const Match& m) {
    if (!is_sensitive_key(key)) return;
    out.append(text.substr(copied, m.groups[0].end - copied));
    out.append(kRedacted);
    copied = m.whole.end;
  });
  // copied stays 0 only when no sensitive pair was found, so the text comes back unchanged.
  if (copied == 0) return std::string(text);
  out.append(text.substr(copied));
  return out;
}

// Both patterns scan the whole line; most lines hold none of the words they
// start with.
std::string redact_identities(std::string_view line, std::string_view lower_line) {
  std::string out(line);
  if (may_hold_identity_pair(lower_line)) out = redact(identity_regex(), out);
  if (contains(lower_line, "auth")) out = redact(auth_token_regex(), out);
  return out;
}

// Most types get a fixed title. Reward and contract titles prefer the notification text.
// Everything else is humanize(name): "CLocalPlayer::OnQuantumTravelStart" gives "On Quantum Travel
// Start", and "CFoo::" gives "".
std::string title_for(const std::string& event_type, const std::string& name,
                      const std::optional<std::string>& item,
                      const std::optional<std::string>& notification) {
  // A present notification is used even when empty, which gives an empty title.
  auto notified = [&](const char* fallback) { return notification ? *notification : fallback; };
  if (event_type == event_type::kItemSale) return "Sold " + item.value_or("item");
  if (event_type == event_type::kItemPurchase) return "Purchased " + item.value_or("item");
  if (event_type == event_type::kSessionEnded) return "Game session ended";
  if (event_type == event_type::kMissionReward) return notified("Mission reward received");
  if (event_type == event_type::kCommoditySale) return "Commodity sale";
  if (event_type == event_type::kContractAccepted) return notified("Contract accepted");
  if (event_type == event_type::kMissionCompleted) return "Mission completed";
  if (event_type == event_type::kCommodityPurchase) return "Commodity purchase";
  if (event_type == event_type::kLocationInventory) return "Location inventory accessed";
  if (event_type == event_type::kObjectiveCompleted) return "Objective completed";
  if (name == "SHUDEvent_OnNotification") return notified("Game notification");
  return humanize(name);
}

// The summary is the text after the first "<name>" tag, cut before the last " [Team_" and limited
// to 500 characters. Without the tag, as for "Diagnostic", the whole sanitized line is used.
// "<TestEvent> a [Team_A] b [Team_B] c" gives "a [Team_A] b".
std::string summary_for(const std::string& name, std::string_view sanitized) {
  const std::string tag = "<" + name + ">";
  std::string_view text = sanitized;
  if (const auto at = text.find(tag); at != std::string_view::npos)
    text = trim_white_space(text.substr(at + tag.size()));
  // The leading space is part of the search, so a text that starts with "[Team_X]" after trimming
  // is kept whole.
  if (const auto team = text.rfind(" [Team_"); team != std::string_view::npos)
    text = text.substr(0, team);
  return truncate_chars(trim_white_space(text), 500);
}

void append_json_string(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  for (char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        // The cast is needed because char may be signed: a byte of 0x80 or more would be negative
        // and would wrongly pass the < 0x20 test.
        if (static_cast<unsigned char>(c) < 0x20) {
          out += "\\u00";
          out.push_back(kHex[(c >> 4) & 0xF]);
          out.push_back(kHex[c & 0xF]);
        } else {
          out.push_back(c);
        }
    }
  }
  out.push_back('"');
}

// Details is a std::map, so entries come out in byte order of their keys. out.size() > 1 holds
// from the second entry on, which places the commas.
std::string details_json(const Details& details) {
  std::string out = "{";
  for (const auto& [key, value] : details) {
    if (out.size() > 1) out.push_back(',');
    append_json_string(out, key);
    out.push_back(':');
    append_json_string(out, value);
  }
  out.push_back('}');
  return out;
}

}  // namespace

// "1,250.50 aUEC" gives the token "1,250.50", then "1250.50", then 1250.5. "x 5" fails on its
// first token "x".
std::optional<double> parse_log_number(std::string_view text) {
  std::string token(first_token(text));
  std::erase(token, ',');
  return parse_decimal(token);
}

std::optional<std::string> lookup_text_field(const Details& details, Words keys) {
  for (std::string_view key : keys) {
    const auto it = details.find(std::string(key));
    if (it != details.end() && !it->second.empty() && it->second != kRedacted) return it->second;
  }
  return std::nullopt;
}

std::optional<double> lookup_number_field(const Details& details, Words keys) {
  const auto text = lookup_text_field(details, keys);
  if (!text) return std::nullopt;
  return parse_log_number(*text);
}

std::optional<ParsedEvent> classify_line(std::string_view raw,
                                         std::chrono::system_clock::time_point now,
                                         OwnerIdentity& owner) {
  std::string decoded;
  std::string_view line = raw;
  // decoded must outlive line, which views it when the raw bytes are not valid UTF-8.
  if (!is_valid_utf8(raw)) {
    decoded = decode_lossy(raw);
    line = decoded;
  }
  // A blank line returns before learn, so the owner learns nothing from it.
  if (trim_white_space(line).empty()) return std::nullopt;
  // Learning comes before the occurs_in check below, so values this line states for the first time
  // are already removed from its own fields.
  owner.learn(line);  // a line that is no event may still state the owner
  const std::string lower_line = ascii_lower(line);

  std::string name;
  // A line with a timestamp but no name and no diagnostic word gives no event.
  if (auto m = event_name_regex().find(line)) {
    name = m->groups[0].in(line);
  } else if (contains_any(lower_line, {"fatal error", "crash", "out of system memory",
                                       "connection lost", "disconnect"})) {
    name = "Diagnostic";
  } else {
    return std::nullopt;
  }
  // Most lines hold none of the owner's values: they skip the look for them.
  const OwnerIdentity* owned = owner.occurs_in(line) ? &owner : nullptr;
  // The name is redacted before the category, type and title are derived from it, so an owner
  // value cannot reach them.
  if (owned) name = owned->redact(name);

  ParsedEvent ev;
  ev.category = category_for(ascii_lower(name), lower_line);

  LinePairs pairs = collect_details(line, owned);
  Details& details = pairs.details;
  ev.mission_id = lookup_text_field(details, {"MissionId", "mission_id", "missionId"});
  ev.objective_id = lookup_text_field(details, {"ObjectiveId", "objective_id", "objectiveId"});
  ev.item = lookup_text_field(details, {"itemName", "item", "commodityName", "resourceName"});
  ev.location = lookup_text_field(details, {"Location", "location", "LandingArea", "shopName"});
  // Numbers come from the unredacted map, so an amount equal to a learned id is still read as a
  // number.
  ev.quantity = lookup_number_field(pairs.numbers, kQuantityKeys);
  ev.amount = lookup_number_field(pairs.numbers, kAmountKeys);

  ev.event_type = event_type_for(name, lower_line);
  // The awarded figure replaces the looked-up amount only when it parses. "awarded 1.2.3 aUEC
  // payout[40]" keeps 40.
  if (ev.event_type == event_type::kMissionReward) {
    if (auto m = award_regex().find(line)) {
      std::string digits(m->groups[0].in(line));
      std::erase(digits, ',');
      if (auto awarded = parse_log_number(digits)) ev.amount = awarded;
    }
  }
  // This runs after the lookup, so "MissionId[] mission_id[42]" also stores missionId "42" in the
  // JSON.
  if (ev.mission_id) details["missionId"] = *ev.mission_id;

  // Order: the identity and auth patterns over the whole line, then sensitive key[value] pairs,
  // then identity forms and the owner's values.
  const std::string redacted =
      redact_identity_forms(redact_sensitive_pairs(redact_identities(line, lower_line)), owned);
  // The redaction happens before the cut, so the 4000-character limit counts the redacted text.
  ev.raw_sanitized = truncate_chars(redacted, 4000);
  ev.summary = summary_for(name, ev.raw_sanitized);
  // The notification is read from the uncut redacted text, so a title is never affected by the raw
  // length cut.
  ev.title = title_for(ev.event_type, name, ev.item, notification_text(redacted));

  auto stamp = parse_timestamp(line);
  // A line without a timestamp gets `now` in RFC 3339 UTC form.
  ev.occurred_at = stamp ? std::move(*stamp) : rfc3339_utc(now);
  auto severity = severity_regex().find(line);
  ev.severity = severity ? std::string(severity->groups[0].in(line)) : "Info";
  ev.details_json = details_json(details);
  // This flag is independent of event_type: "<CMissionSystemQuit> contract accepted" is a
  // contract_accepted event that also ends the session.
  ev.is_session_end = contains(name, "SystemQuit");
  return ev;
}

// A fresh OwnerIdentity means only what this one line states is redacted.
std::optional<ParsedEvent> classify_line(std::string_view line,
                                         std::chrono::system_clock::time_point now) {
  OwnerIdentity owner;
  return classify_line(line, now, owner);
}

std::optional<ParsedEvent> classify_line(std::string_view line) {
  return classify_line(line, std::chrono::system_clock::now());
}

}  // namespace keldra

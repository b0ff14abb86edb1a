/*
 * Fills a database with a reproducible, made-up gameplay history for benchmarks: generate_history
 * writes shape.sessions rows into game_sessions and shape.events rows into game_events inside one
 * transaction. A splitmix64 Rng seeded from shape.seed drives every choice, so the same shape
 * draws the same numbers each run. For each session it picks an event count, channel, build and
 * start time, then calls make_row once per event. make_row draws a category from fixed weights and
 * fills a Row from the name tables, keeping the session's open mission ids in the vector it is
 * handed. Each Row's key/value details become both a JSON object and the key[value] tail of a
 * synthetic raw log line.
 */
#include "history_generator.h"

#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gameplay/capture/classifier.h"

namespace keldra::bench {
namespace {

// splitmix64: tiny, and the same numbers on every platform and library.
class Rng {
 public:
  // The same seed gives the same sequence, so a given seed always reproduces the same history.
  explicit Rng(std::uint64_t seed) : s_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Maps next() into [0, n) by remainder. n must be nonzero, and below(1) is always 0.
  std::uint64_t below(std::uint64_t n) { return next() % n; }
  // N comes from the array type, so pick(kTeams) draws uniformly from its 5 entries without a
  // separate size.
  template <class T, std::size_t N>
  const T& pick(const T (&items)[N]) {
    return items[below(N)];
  }

 private:
  // This is the only state, advanced by a fixed step on each next(), so copying an Rng forks the
  // stream.
  std::uint64_t s_;
};

// Shared by every branch that sets a place: Location, Vehicles, Combat, Commerce (as the shop) and
// Cargo.
constexpr const char* kLocations[] = {"Lorville",
                                      "Area18",
                                      "New Babbage",
                                      "Orison",
                                      "Port Tressler",
                                      "Everus Harbor",
                                      "Baijini Point",
                                      "Seraphim Station",
                                      "GrimHEX",
                                      "ARC-L1 Wide Forest Station",
                                      "CRU-L1 Ambitious Dream Station",
                                      "HUR-L2 Faithful Dream Station",
                                      "MIC-L1 Shallow Frontier Station",
                                      "Levski",
                                      "Shubin Mining Facility SCD-1",
                                      "Deakins Research Outpost",
                                      "Benson Mining Outpost",
                                      "Jumptown",
                                      "Paradise Cove",
                                      "Tram & Myers Mining",
                                      "Rayari Deltana Research Outpost",
                                      "Hickes Research Outpost",
                                      "Bud's Growery",
                                      "The Orphanage",
                                      "Kudre Ore",
                                      "Brio's Breaker Yard",
                                      "Nuen Waste Management",
                                      "Covalex Distribution Centre S1DC06",
                                      "Greycat Stanton IV Production Complex-A",
                                      "Sakura Sun Magnolia Workcenter",
                                      "Pyro Gateway",
                                      "Ruin Station",
                                      "Checkmate Station",
                                      "Orbituary",
                                      "Stanton Gateway",
                                      "Rat's Nest",
                                      "Endgame",
                                      "Dudley & Daughters",
                                      "Megumi Refueling",
                                      "Patch City"};

constexpr const char* kItems[] = {"Medical Pen",
                                  "Hemozal Pen",
                                  "P4-AR Rifle",
                                  "Arclight Pistol",
                                  "FS-9 LMG",
                                  "Morozov-SH Helmet",
                                  "Pembroke Exploration Suit",
                                  "XL-1 Quantum Drive",
                                  "Bulwark Shield Generator",
                                  "Bracer Cooler",
                                  "JS-300 Power Plant",
                                  "CF-337 Panther Repeater",
                                  "MaxLift Tractor Beam",
                                  "Cambio-Lite SRT",
                                  "Ration Pack",
                                  "Water Bottle",
                                  "Pico Ball",
                                  "Arrowhead Sniper Rifle",
                                  "Karna Rifle",
                                  "Devastator Shotgun",
                                  "Gallant Rifle",
                                  "ORC-mkX Armor",
                                  "Novikov Exploration Suit",
                                  "Multi-Tool",
                                  "Oxygen Pen",
                                  "Detox Pen",
                                  "Adrenaline Pen",
                                  "Quantum Fuel Canister",
                                  "Hydrogen Fuel Canister",
                                  "Paladin Helmet"};

// The two empty entries make the plain item name come up in 2 draws out of 6. The others append a
// colour or mark suffix.
constexpr const char* kItemVariants[] = {"", "", " (Black)", " (Tan)", " Mk II", " Mk III"};

constexpr const char* kCommodities[] = {"Laranite",
                                        "Agricium",
                                        "Titanium",
                                        "Quantanium",
                                        "Medical Supplies",
                                        "Processed Food",
                                        "Waste",
                                        "Scrap",
                                        "Hydrogen",
                                        "Astatine",
                                        "Diamond",
                                        "Gold",
                                        "Beryl",
                                        "Copper",
                                        "Corundum",
                                        "Aluminum",
                                        "Fluorine",
                                        "Iodine",
                                        "Stims",
                                        "Distilled Spirits",
                                        "Agricultural Supplies",
                                        "Tungsten",
                                        "Hephaestanite",
                                        "Quartz",
                                        "Borase"};

constexpr const char* kMissions[] = {"Delivery: Covalex Local Courier",
                                     "Bounty: Eliminate Specific Target",
                                     "Investigation: Missing Person",
                                     "Salvage Contract: Derelict Recovery",
                                     "Cargo Hauling: Direct Route",
                                     "Mercenary: Defend Location",
                                     "Mining: Claim Survey",
                                     "Bounty: Very High Risk Target",
                                     "Delivery: Ling Family Hauling",
                                     "Recovery: Black Box",
                                     "Security: Patrol Outpost",
                                     "Rescue: Stranded Civilian"};

// Names for make_row's 28% Other bucket. Each one becomes both event_type and title.
constexpr const char* kOtherNames[] = {"AttachmentReceived",
                                       "Context Establisher Done",
                                       "ContextEstablisherTaskFinished",
                                       "CEntityComponentPersistence",
                                       "OnClientSpawned",
                                       "EntityStreamingComplete",
                                       "Update Shopping Cart",
                                       "CStatObjLoader",
                                       "AudioDeviceChanged",
                                       "Change Server End",
                                       "RegisterUniverseHierarchy_Begin",
                                       "Socket Buffer Size"};

// Entries containing "Quantum" are retitled "Quantum travel" in make_row. The others keep their
// name as the title.
constexpr const char* kVehicleNames[] = {"CLocalPlayer::OnQuantumTravelStart",
                                         "CLocalPlayer::OnQuantumTravelEnd",
                                         "Vehicle Spawned",
                                         "Vehicle Stowed",
                                         "Vehicle Control Flow",
                                         "Fuel Refuel Requested"};

constexpr const char* kCombatNames[] = {"Actor Death", "Actor Stall", "Damage Received", "Corpse"};

constexpr const char* kSocialNames[] = {"Party Invite", "Friend Request", "Chat Message Sent"};

constexpr const char* kCargoNames[] = {"CargoLoad", "FreightElevatorRequest", "WarehouseTransfer",
                                       "InventoryMove", "CargoUnload"};

// One of these is appended as the last token of every raw line.
constexpr const char* kTeams[] = {
    "[Team_CoreGameplayFeatures][Inventory]", "[Team_Network][Network][Replication][Loading]",
    "[Team_GameServices][Social]", "[Team_CGP5][Code][EA]", "[Team_VehicleFeatures][Vehicle]"};

// A classified event, with its key[value] pairs still apart.
struct Row : ParsedEvent {
  // Every event is a Notice unless its branch overrides this. Only the Diagnostics branch does.
  Row() { severity = "Notice"; }
  // Kept as ordered pairs so details_json and the key[value] tail of the raw line list them in the
  // same order.
  std::vector<std::pair<std::string, std::string>> details;
};

// Formats two 64-bit draws as 8-4-4-4-12 hex groups. The top, middle and low parts of a fill the
// first three groups, and the top 16 and low 48 bits of b fill the last two, so all 128 bits
// appear. The 36 characters plus the terminator fit the 40-byte buffer.
std::string hex_id(Rng& rng) {
  char buf[40];
  const std::uint64_t a = rng.next(), b = rng.next();
  std::snprintf(
      buf, sizeof buf, "%08llx-%04llx-%04llx-%04llx-%012llx",
      static_cast<unsigned long long>(a >> 32), static_cast<unsigned long long>((a >> 16) & 0xFFFF),
      static_cast<unsigned long long>(a & 0xFFFF), static_cast<unsigned long long>(b >> 48),
      static_cast<unsigned long long>(b & 0xFFFFFFFFFFFFull));
  return buf;
}

// Renders milliseconds since the Unix epoch as a UTC timestamp with a millisecond fraction. For
// example, ms = 61,250 gives 61 whole seconds (minute 1, second 1) and fraction 250, printed as
// ...T00:01:01.250Z.
std::string log_time(std::int64_t ms) {
  const std::time_t secs = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char buf[96];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                static_cast<int>(ms % 1000));
  return buf;
}

// Rounds to a whole number with no separators, so 12345.6 becomes 12346. It is used for quantities
// as well as prices.
std::string money(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.0f", v);
  return buf;
}

// One event of a session; `missions` holds the session's open mission ids.
Row make_row(Rng& rng, std::vector<std::string>& missions) {
  Row r;
  // roll chooses the category in thousandths: Other 0-279 (28%), Diagnostics 9%, Location 13%,
  // Vehicles 12%, Connection 5%, Combat 6%, Social 4%, Missions 9%, Commerce 8%, and Cargo the
  // last 60 (6%).
  const std::uint64_t roll = rng.below(1000);
  auto place = [&] { return std::string(rng.pick(kLocations)); };
  auto mission = [&] {
    // A new id is opened when none is open, or in 1 draw out of 4. Otherwise an open id is reused,
    // so several events share one mission.
    if (missions.empty() || rng.below(4) == 0) missions.push_back(hex_id(rng));
    // Keeps at most 12 open ids by dropping the oldest. The list is never empty here, so the pick
    // below always has an entry.
    if (missions.size() > 12) missions.erase(missions.begin());
    return missions[rng.below(missions.size())];
  };
  if (roll < 280) {
    r.category = "Other";
    r.event_type = rng.pick(kOtherNames);
    r.title = r.event_type;
    r.summary = r.event_type + " reported by the game client";
    r.details = {{"Status", "persistent"},
                 {"Elapsed", std::to_string(rng.below(90000) / 1000.0)},
                 {"Port", "Body_ItemPort"}};
  } else if (roll < 370) {
    // One diagnostic in three is a Warning, and the rest are Errors.
    r.severity = rng.below(3) == 0 ? "Warning" : "Error";
    r.category = "Diagnostics";
    r.event_type = "Diagnostic";
    r.title = "Diagnostic";
    // One diagnostic in 20 reports a lost connection.
    r.summary = rng.below(20) == 0 ? "Connection lost to the game server, retrying"
                                   : "Streaming request took longer than expected";
    r.details = {{"code", std::to_string(rng.below(65536))}};
  } else if (roll < 500) {
    r.category = "Location";
    r.location = place();
    const bool inventory = rng.below(2) == 0;
    r.event_type = inventory ? "location_inventory" : "Entered Location";
    r.title = inventory ? "Location inventory accessed" : "Entered " + *r.location;
    r.summary = r.title + " at " + *r.location;
    r.details = {{"Location", *r.location}, {"Player", "[redacted]"}};
  } else if (roll < 620) {
    r.category = "Vehicles";
    r.event_type = rng.pick(kVehicleNames);
    r.title = r.event_type.find("Quantum") != std::string::npos ? "Quantum travel" : r.event_type;
    if (rng.below(2) == 0) r.location = place();
    r.summary = r.title + (r.location ? " near " + *r.location : std::string());
    r.details = {{"Vehicle", "AEGS_Gladius_" + std::to_string(rng.below(9000) + 1000)},
                 {"Zone", r.location.value_or("space")}};
  } else if (roll < 670) {
    r.category = "Connection";
    const std::uint64_t k = rng.below(10);
    // k 0-2 gives Disconnect, 3-5 Login Completed, and 6-9 Channel Created. Only k 0-1 carry the
    // lost-connection summary; the disconnect at k 2 keeps the plain name.
    r.event_type = k < 3 ? "Disconnect" : k < 6 ? "Login Completed" : "Channel Created";
    r.title = r.event_type;
    r.summary = k < 2 ? "Connection lost: server closed the channel" : r.event_type;
    r.details = {{"session", "[redacted]"}, {"map", "megamap"}};
  } else if (roll < 730) {
    r.category = "Combat";
    r.event_type = rng.pick(kCombatNames);
    r.title = r.event_type;
    if (rng.below(3) == 0) r.location = place();
    r.summary = r.event_type + " recorded";
    // A nonzero below(2), half the time, gives Bullet.
    r.details = {{"damageType", rng.below(2) ? "Bullet" : "Collision"}, {"Player", "[redacted]"}};
  } else if (roll < 770) {
    r.category = "Social";
    r.event_type = rng.pick(kSocialNames);
    r.title = r.event_type;
    r.summary = r.event_type + " from [redacted]";
    r.details = {{"Player", "[redacted]"}};
  } else if (roll < 860) {
    r.category = "Missions";
    // Out of 90: 0-24 accepted, 25-59 objective completed, 60-74 completed, and 75-89 reward, so
    // objectives are the most common.
    const std::uint64_t k = rng.below(90);
    const std::string name = rng.pick(kMissions);
    // Drawn before the kind is known, so any mission event, even a completion, may open a new id.
    r.mission_id = mission();
    if (k < 25) {
      r.event_type = "contract_accepted";
      r.title = "Contract Accepted: " + name;
    } else if (k < 60) {
      r.event_type = "objective_completed";
      r.title = "Objective Complete: " + name;
      r.objective_id = hex_id(rng);
    } else if (k < 75) {
      r.event_type = "mission_completed";
      r.title = "Contract Complete: " + name;
      // One completion in ten loses its id, leaving mission_id empty and MissionId blank in
      // details.
      if (rng.below(10) == 0) r.mission_id.reset();
    } else {
      r.event_type = "mission_reward";
      r.title = "Reward received: " + name;
      // Multiples of 2500, from 5000 (draw 0) to 242,500 (draw 95).
      r.amount = 5000.0 + static_cast<double>(rng.below(96)) * 2500.0;
    }
    r.summary = r.title;
    r.details = {{"MissionId", r.mission_id.value_or("")}, {"Contract", name}};
    if (r.amount) r.details.emplace_back("Reward", money(*r.amount));
  } else if (roll < 940) {
    r.category = "Commerce";
    // Out of 80: 0-34 item purchases, 35-44 item sales, 45-64 commodity purchases, and 65-79
    // commodity sales.
    const std::uint64_t k = rng.below(80);
    r.location = place();
    if (k < 45) {
      const bool sale = k >= 35;
      r.event_type = sale ? "item_sale" : "item_purchase";
      r.item = std::string(rng.pick(kItems)) + rng.pick(kItemVariants);
      r.quantity = static_cast<double>(rng.below(5) + 1);
      // About one in 12 has no amount. Otherwise the amount runs from 500 (draw 0) to 40,490 (draw
      // 3999) in steps of 10.
      if (rng.below(12) != 0) r.amount = static_cast<double>(rng.below(4000) + 50) * 10.0;
    } else {
      const bool sale = k >= 65;
      r.event_type = sale ? "commodity_sale" : "commodity_purchase";
      r.item = rng.pick(kCommodities);
      r.quantity = static_cast<double>(rng.below(696) + 1);
      // The total is quantity times a unit price of 2 to 301, so 100 units at 7 gives 700. Again,
      // one in 12 has no amount.
      if (rng.below(12) != 0) r.amount = *r.quantity * static_cast<double>(rng.below(300) + 2);
    }
    // Every Commerce event_type contains either "sale" or "purchase", so this chooses Sold or
    // Bought.
    r.title = (r.event_type.find("sale") != std::string::npos ? "Sold " : "Bought ") + *r.item;
    r.summary = r.title + " at " + *r.location +
                (r.amount ? " for " + money(*r.amount) + " aUEC" : std::string());
    r.details = {{"Item", *r.item},
                 {"Shop", *r.location},
                 {"Quantity", money(*r.quantity)},
                 {"Price", r.amount ? money(*r.amount) : ""}};
  } else {
    r.category = "Cargo";
    r.event_type = rng.pick(kCargoNames);
    r.title = r.event_type;
    // Three cargo events in four get a place, and one in two an item. The summary names the item
    // only when one is present.
    if (rng.below(4) != 0) r.location = place();
    if (rng.below(2) == 0) r.item = rng.pick(kCommodities);
    r.summary = r.event_type + (r.item ? " of " + *r.item : std::string());
    r.details = {{"Container", "SCU_" + std::to_string(rng.below(32) + 1)},
                 {"Location", r.location.value_or("")}};
  }
  return r;
}

// Escapes only the double quote and the backslash by putting a backslash before them, so a"b
// becomes a\"b.
std::string json_escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

// Writes the whole history in one transaction, opened here and committed at the end. Any failing
// step returns its Status at once.
Status generate_history(Connection& db, const HistoryShape& shape) {
  Rng rng(shape.seed);
  if (auto st = db.exec("BEGIN"); !st) return st;
  auto session_stmt = db.prepare(
      "INSERT INTO game_sessions (id, source_key, source_path, source_name, channel, build, "
      "started_at, ended_at, imported, last_offset, line_count, event_count, created_at) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)");
  auto event_stmt = db.prepare(
      "INSERT INTO game_events (session_id, occurred_at, severity, category, event_type, title, "
      "summary, details_json, raw_sanitized, amount, quantity, location, item, mission_id, "
      "objective_id) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15)");
  // Only backup sessions get an end time, set after their events to the last event's time.
  auto end_stmt = db.prepare("UPDATE game_sessions SET ended_at = ?1 WHERE id = ?2");
  // Preparation errors surface here, once all three statements have been prepared.
  TRY(session_stmt);
  TRY(end_stmt);
  TRY(event_stmt);

  const std::int64_t first_start_ms = 1'725'148'800'000;  // 2024-09-01
  // Spreads session starts evenly over 365 days. For example, 730 sessions give 43,200,000 ms (12
  // hours) between starts.
  const std::int64_t spacing_ms = 365LL * 86'400'000 / shape.sessions;
  std::uint64_t remaining = shape.events;
  for (std::uint32_t s = 0; s < shape.sessions; ++s) {
    const std::uint64_t left = shape.sessions - s;
    const std::uint64_t mean = remaining / left;
    // A session takes between half and one and a half times the mean of what is left. For example,
    // 1000 events over 4 sessions gives a mean of 250 and a count of 125 to 375. The last session
    // takes the whole remainder, so the counts sum exactly to shape.events.
    std::uint64_t count = left == 1 ? remaining : mean / 2 + rng.below(mean + 1);
    if (count > remaining) count = remaining;
    remaining -= count;

    // The last session stands for the running log: it is named Game.log, with no build, imported 0
    // and no end time.
    const bool live = s + 1 == shape.sessions;
    const std::uint64_t ch = rng.below(20);
    // Out of 20: 17 LIVE, 2 PTU and 1 EPTU. The channel also becomes the last folder of the path.
    const char* channel = ch < 17 ? "LIVE" : ch < 19 ? "PTU" : "EPTU";
    // Builds rise by 1,500 per session, so session 2 gets 9503000.
    const std::string build = std::to_string(9'500'000 + s * 1'500);
    std::int64_t t =
        first_start_ms + s * spacing_ms + static_cast<std::int64_t>(rng.below(43'200'000));
    const std::string started = log_time(t);
    const std::string folder = std::string(
                                   "/home/player/Games/star-citizen/drive_c/Program Files/"
                                   "Roberts Space Industries/StarCitizen/") +
                               channel;
    // A backup name joins the build with the first 10 characters of the start time, its date part.
    const std::string name =
        live ? "Game.log" : "Game Build(" + build + ") " + started.substr(0, 10) + ".log";
    const std::string path = live ? folder + "/Game.log" : folder + "/logbackups/" + name;

    (void)session_stmt->reset();
    // Ids are 1-based (s + 1). last_offset and line_count are derived from the event count, so 100
    // events give 26000 and 400.
    session_stmt->bind(1, std::int64_t{s + 1})
        .bind(2, (live ? "live:" : "backup:") + path + ":" + started)
        .bind(3, path)
        .bind(4, name)
        .bind(5, channel)
        .bind(6, live ? std::optional<std::string>() : build)
        .bind(7, started)
        .bind(8, std::optional<std::string>())
        .bind(9, std::int64_t{live ? 0 : 1})
        .bind(10, static_cast<std::int64_t>(count * 260))
        .bind(11, static_cast<std::int64_t>(count * 4))
        .bind(12, static_cast<std::int64_t>(count))
        .bind(13, started);
    if (auto st = session_stmt->run(); !st) return st;

    std::vector<std::string> missions;
    std::string last_time = started;
    for (std::uint64_t e = 0; e < count; ++e) {
      // One event in eight shares the previous timestamp. The others come 0 to 4,999 ms later.
      const std::uint64_t gap = rng.below(8) == 0 ? 0 : rng.below(5'000);
      t += static_cast<std::int64_t>(gap);
      const std::string when = log_time(t);
      Row r = make_row(rng, missions);
      std::string details = "{";
      std::string pairs;
      for (const auto& [k, v] : r.details) {
        // After the opening brace the size is 1, so a comma goes only before the second and later
        // pairs.
        if (details.size() > 1) details += ',';
        details += "\"" + k + "\":\"" + json_escape(v) + "\"";
        pairs += " " + k + "[" + v + "]";
      }
      details += "}";
      // The raw line reads: <time> [severity] <event_type> summary, then each key[value] pair,
      // then a team tag.
      const std::string raw = "<" + when + "> [" + r.severity + "] <" + r.event_type + "> " +
                              r.summary + pairs + " " + rng.pick(kTeams);
      (void)event_stmt->reset();
      // One statement serves every event; it is reset above before rebinding, and the reset result
      // is ignored.
      event_stmt->bind(1, std::int64_t{s + 1})
          .bind(2, when)
          .bind(3, r.severity)
          .bind(4, r.category);
      event_stmt->bind(5, r.event_type).bind(6, r.title).bind(7, r.summary).bind(8, details);
      event_stmt->bind(9, raw).bind(10, r.amount).bind(11, r.quantity).bind(12, r.location);
      event_stmt->bind(13, r.item).bind(14, r.mission_id).bind(15, r.objective_id);
      if (auto st = event_stmt->run(); !st) return st;
      // Tracks the latest event time for ended_at. A session with no events ends at its start.
      last_time = when;
    }
    if (!live) {
      (void)end_stmt->reset();
      end_stmt->bind(1, last_time).bind(2, std::int64_t{s + 1});
      if (auto st = end_stmt->run(); !st) return st;
    }
  }
  return db.exec("COMMIT");
}

}  // namespace keldra::bench

#pragma once
// The stored event vocabulary: the category and event-type texts the classifier
// writes, and the SQL conditions over them that the schema's partial indexes
// and the history queries share. SQLite uses a partial index only for a query
// that repeats its WHERE text, so each condition is written here once.

#include <cstddef>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>

namespace keldra {

namespace category {
inline constexpr std::string_view kMissions = "Missions";
inline constexpr std::string_view kCommerce = "Commerce";
inline constexpr std::string_view kLocation = "Location";
inline constexpr std::string_view kCargo = "Cargo";
inline constexpr std::string_view kVehicles = "Vehicles";
inline constexpr std::string_view kCombat = "Combat";
inline constexpr std::string_view kConnection = "Connection";
inline constexpr std::string_view kSocial = "Social";
inline constexpr std::string_view kDiagnostics = "Diagnostics";
inline constexpr std::string_view kOther = "Other";
}  // namespace category

namespace event_type {
inline constexpr std::string_view kContractAccepted = "contract_accepted";
inline constexpr std::string_view kMissionReward = "mission_reward";
inline constexpr std::string_view kObjectiveCompleted = "objective_completed";
inline constexpr std::string_view kMissionCompleted = "mission_completed";
inline constexpr std::string_view kItemPurchase = "item_purchase";
inline constexpr std::string_view kItemSale = "item_sale";
inline constexpr std::string_view kCommodityPurchase = "commodity_purchase";
inline constexpr std::string_view kCommoditySale = "commodity_sale";
inline constexpr std::string_view kLocationInventory = "location_inventory";
inline constexpr std::string_view kSessionEnded = "session_ended";
}  // namespace event_type

// SQL text joined at compile time, usable where a constant C string is needed.
// Too long a text fails the build.
template <std::size_t Capacity = 128>
class SqlText {
 public:
  consteval SqlText(std::initializer_list<std::string_view> parts) {
    for (std::string_view part : parts) {
      if (part.size() >= Capacity - size_) throw std::length_error("SqlText is too long");
      for (char c : part) text_[size_++] = c;
    }
  }
  constexpr const char* c_str() const { return text_; }
  constexpr operator std::string_view() const { return {text_, size_}; }
  operator std::string() const { return {text_, size_}; }

 private:
  char text_[Capacity]{};
  std::size_t size_ = 0;
};

template <std::size_t N>
std::string operator+(std::string a, const SqlText<N>& b) {
  return a.append(std::string_view(b));
}
template <std::size_t N>
std::string operator+(const SqlText<N>& a, std::string_view b) {
  return std::string(std::string_view(a)).append(b);
}

namespace sql {
// The events the summary counts as gameplay (idx_game_events_gameplay).
inline constexpr SqlText kGameplayEvent{"category NOT IN ('", category::kOther, "', '",
                                        category::kDiagnostics, "')"};
// Credits earned: mission rewards and sales.
inline constexpr SqlText kEarning{"event_type IN ('", event_type::kMissionReward, "', '",
                                  event_type::kItemSale, "', '", event_type::kCommoditySale, "')"};
inline constexpr SqlText kPurchase{"event_type IN ('", event_type::kItemPurchase, "', '",
                                   event_type::kCommodityPurchase, "')"};
inline constexpr SqlText kCargoAction{"category = '", category::kCargo, "'"};
inline constexpr SqlText kMissionCompletion{"event_type = '", event_type::kMissionCompleted, "'"};
// A lost connection (idx_game_events_disconnects).
inline constexpr SqlText kDisconnect{
    "event_type LIKE '%disconnect%' OR summary LIKE '%Connection lost%'"};
}  // namespace sql

}  // namespace keldra

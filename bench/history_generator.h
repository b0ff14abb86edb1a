#pragma once
// A seeded, made-up play history for benchmarks: sessions and classified
// events shaped like what capture stores (categories, event types, texts,
// details, amounts, locations and log-style times).

#include <cstdint>

#include "base/result.h"
#include "gameplay/store/sqlite.h"

namespace keldra::bench {

struct HistoryShape {
  std::uint64_t events = 1'000'000;
  std::uint32_t sessions = 250;
  std::uint64_t seed = 20250711;
};

// Inserts the sessions and events into a database that has the schema, in
// one transaction. The same shape and seed always give the same rows.
Status generate_history(Connection& db, const HistoryShape& shape);

}  // namespace keldra::bench

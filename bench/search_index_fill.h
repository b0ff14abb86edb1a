#pragma once
// The search index filled in the tracker's batches, back to back, as after an
// upgrade or a large import: the whole fill's time, and the longest batch,
// which is the longest another writer (a path command's setting write) can
// wait behind this work.

#include <algorithm>
#include <chrono>

#include "base/result.h"
#include "gameplay/store/search_index.h"

namespace keldra::bench {

struct SearchIndexFill {
  double seconds = 0;
  double longest_batch_ms = 0;
  int batches = 0;
};

inline Result<SearchIndexFill> fill_whole_search_index(Connection& db) {
  using Clock = std::chrono::steady_clock;
  SearchIndexFill fill;
  const auto start = Clock::now();
  for (bool more = true; more;) {
    const auto batch_start = Clock::now();
    auto filled = fill_search_index(db);
    TRY(filled);
    more = *filled;
    const double ms =
        std::chrono::duration<double, std::milli>(Clock::now() - batch_start).count();
    fill.longest_batch_ms = std::max(fill.longest_batch_ms, ms);
    ++fill.batches;
  }
  fill.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return fill;
}

}  // namespace keldra::bench

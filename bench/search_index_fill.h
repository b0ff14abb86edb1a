#pragma once
// The search index filled as the program fills it: by the tracker's own
// passes (one batch each, on a connection that never waits for another
// writer), each followed by the pause the pass asks for, while another thread
// writes the log path setting every quarter second, as a path command does on
// the window's thread. What a user meets is that writer's wait.

#include <filesystem>
#include <functional>

#include "base/result.h"
#include "gameplay/store/search_index.h"

namespace keldra::bench {

struct SearchIndexFill {
  double seconds = 0;       // the whole fill, pauses included
  double pass_seconds = 0;  // inside the passes
  double cpu_seconds = 0;   // of the passes' thread
  int passes = 0;
  int writes = 0;
  int failed_writes = 0;
  double longest_write_wait_ms = 0;  // from the start of a write to its end
};

// Passes until the index holds every event, or until `enough` says so of
// what it holds (before the first pass and after each).
Result<SearchIndexFill> fill_as_the_tracker_does(
    const std::filesystem::path& db_path,
    const std::function<bool(const SearchIndexReach&)>& enough = {});

// The index with its triggers and state, as in a database from before it.
Status drop_search_index(Connection& db);

}  // namespace keldra::bench

// Times the snapshot and drill-down queries on a generated play history and
// prints the median and 95th percentile of each query shape as one JSON object.
//   query [--events N] [--runs N] [--search TEXT] [--rare-search TEXT] [--short-search TEXT]
//         [--common-short-search TEXT] [--one-character-search TEXT] [--newer N]
//         [--rebuild-at SHARE,...] [--db PATH]
// Without --db the database lives in a temporary folder and is removed at the
// end; with --db an existing file is reused as it is (its schema is updated).
// The history is generated before the search index exists, which is then
// filled as the tracker fills it, beside a writer of the log path setting
// (search_index_fill.h): the fill's time and the writer's longest wait.
// --rebuild-at makes the index of an existing database anew first, as after an
// upgrade, and times the searches whenever the share of the events it holds
// reaches each SHARE (0 to 1) on the way. --newer then stores N more events
// that only a later batch would index, which the searches scan (as between a
// commit and the next batch).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "gameplay/history/drilldown_query.h"
#include "gameplay/history/snapshot_query.h"
#include "gameplay/store/database.h"
#include "gameplay/store/search_index.h"
#include "history_generator.h"
#include "search_index_fill.h"

namespace {

using keldra::GameplayState;
using Clock = std::chrono::steady_clock;

int fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  return 1;
}

// Median and 95th percentile (nearest rank) of the run times, in ms.
nlohmann::ordered_json figures(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  const std::size_t n = ms.size();
  const double median = n % 2 ? ms[n / 2] : (ms[n / 2 - 1] + ms[n / 2]) / 2;
  const std::size_t rank = (95 * n + 99) / 100;
  return {{"medianMs", median}, {"p95Ms", ms[rank - 1]}};
}

// The share of the events the index holds while it is rebuilt, by their ids.
double filled_share(const keldra::SearchIndexReach& reach, std::int64_t first_id) {
  if (!reach.unfilled) return 1;
  const double from = static_cast<double>(std::max(reach.unfilled->from, first_id));
  return (from - first_id) / static_cast<double>(reach.unfilled->below - first_id);
}

void add(keldra::bench::SearchIndexFill& fill, const keldra::bench::SearchIndexFill& part) {
  fill.seconds += part.seconds;
  fill.pass_seconds += part.pass_seconds;
  fill.cpu_seconds += part.cpu_seconds;
  fill.passes += part.passes;
  fill.writes += part.writes;
  fill.failed_writes += part.failed_writes;
  fill.longest_write_wait_ms = std::max(fill.longest_write_wait_ms, part.longest_write_wait_ms);
}

struct Shape {
  std::string name;
  std::function<std::string()> run;  // "" or the error text
};

// Each shape's run times; the first failure ends it with its text.
keldra::Result<nlohmann::ordered_json> time_shapes(const std::vector<Shape>& shapes, int runs) {
  nlohmann::ordered_json times = nlohmann::ordered_json::object();
  for (const Shape& s : shapes) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
      const auto start = Clock::now();
      const std::string error = s.run();
      ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
      if (!error.empty()) return keldra::Error{s.name + ": " + error};
    }
    times[s.name] = figures(ms);
  }
  return times;
}

}  // namespace

int main(int argc, char** argv) {
  keldra::bench::HistoryShape shape;
  int runs = 20;
  std::string search = "quantum";
  std::string rare_search = "Gladius_4242";  // a dozen matches: the page walks every event
  std::string short_search = "42";            // two characters: the index's bigrams
  std::string common_short_search = "er";     // two characters in most events
  std::string one_character_search = "q";     // too short for the index: every event is read
  std::uint32_t newer = 0;  // events newer than the search index
  std::vector<double> rebuild_at;
  std::filesystem::path db_path;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i], value = argv[i + 1];
    if (flag == "--events") {
      shape.events = std::strtoull(value.c_str(), nullptr, 10);
    } else if (flag == "--runs") {
      runs = std::atoi(value.c_str());
    } else if (flag == "--search") {
      search = value;
    } else if (flag == "--rare-search") {
      rare_search = value;
    } else if (flag == "--short-search") {
      short_search = value;
    } else if (flag == "--common-short-search") {
      common_short_search = value;
    } else if (flag == "--one-character-search") {
      one_character_search = value;
    } else if (flag == "--newer") {
      newer = static_cast<std::uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
    } else if (flag == "--rebuild-at") {
      for (std::size_t at = 0; at < value.size();) {
        const std::size_t comma = std::min(value.find(',', at), value.size());
        rebuild_at.push_back(std::strtod(value.substr(at, comma - at).c_str(), nullptr));
        at = comma + 1;
      }
    } else if (flag == "--db") {
      db_path = value;
    } else {
      return fail(
          "usage: query [--events N] [--runs N] [--search TEXT] [--rare-search TEXT] "
          "[--short-search TEXT] [--common-short-search TEXT] [--one-character-search TEXT] "
          "[--newer N] [--rebuild-at SHARE,...] [--db PATH]");
    }
  }
  if (runs < 1) return fail("--runs must be at least 1");
  std::sort(rebuild_at.begin(), rebuild_at.end());

  std::filesystem::path temp_dir;
  if (db_path.empty()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "keldra-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return fail("cannot create a temporary folder");
    temp_dir = pattern;
    db_path = temp_dir / keldra::kDatabaseFileName;
  }

  const auto setup_start = Clock::now();
  std::int64_t first_id = 1;
  {
    auto db = keldra::open_connection(db_path);
    if (!db) return fail(db.error());
    if (auto st = keldra::run_schema(*db); !st) return fail(st.error());
    bool generate = false;
    {
      auto count = db->prepare("SELECT COUNT(*) FROM game_sessions");
      if (!count || !count->step()) return fail("cannot count sessions");
      generate = count->int64(0) == 0;
    }
    // a history from before the index, or one whose index is made anew
    if (generate || !rebuild_at.empty())
      if (auto st = keldra::bench::drop_search_index(*db); !st) return fail(st.error());
    if (generate) {
      if (auto st = db->exec("PRAGMA synchronous=OFF;"); !st) return fail(st.error());
      if (auto st = keldra::bench::generate_history(*db, shape); !st) return fail(st.error());
    }
    if (auto st = keldra::run_schema(*db); !st) return fail(st.error());
    auto first = db->prepare("SELECT COALESCE(MIN(id), 1) FROM game_events");
    if (!first || !first->step()) return fail("cannot read the first event");
    first_id = first->int64(0);
  }
  const double setup_seconds = std::chrono::duration<double>(Clock::now() - setup_start).count();

  const GameplayState state{db_path, std::make_shared<keldra::TrackerState>()};
  auto snapshot = [&](std::optional<std::int64_t> session, std::optional<std::string> text) {
    return [=, &state] {
      auto r = keldra::run_snapshot_query(state, session, std::nullopt, text, std::nullopt,
                                          std::nullopt);
      return r ? std::string() : r.error();
    };
  };
  const std::vector<Shape> searches = {
      {"snapshotSearch", snapshot(std::nullopt, search)},
      {"snapshotSearchRare", snapshot(std::nullopt, rare_search)},
      {"snapshotSearchShort", snapshot(std::nullopt, short_search)},
      {"snapshotSearchShortCommon", snapshot(std::nullopt, common_short_search)},
      {"snapshotSearchOneCharacter", snapshot(std::nullopt, one_character_search)},
  };
  std::vector<Shape> shapes = {{"snapshot", snapshot(std::nullopt, std::nullopt)}};
  shapes.insert(shapes.end(), searches.begin(), searches.end());
  shapes.push_back({"snapshotSession", snapshot(std::int64_t{shape.sessions / 2}, std::nullopt)});
  for (const char* metric :
       {"purchases", "creditsSpent", "cargoActions", "creditsEarned", "gameplayEvents",
        "locationsVisited", "missionsCompleted", "sessions"}) {
    shapes.push_back({std::string("drilldown.") + metric, [&state, metric] {
                        auto r = keldra::run_drilldown_query(state, metric, std::nullopt,
                                                             std::nullopt, std::nullopt);
                        return r ? std::string() : r.error();
                      }});
  }

  // The searches at each share of the rebuild, then the rest of the fill.
  keldra::bench::SearchIndexFill fill;
  nlohmann::ordered_json rebuild = nlohmann::ordered_json::array();
  for (double at : rebuild_at) {
    double share = 0;
    auto part = keldra::bench::fill_as_the_tracker_does(
        db_path, [&](const keldra::SearchIndexReach& reach) {
          share = filled_share(reach, first_id);
          return share >= at;
        });
    if (!part) return fail(part.error());
    add(fill, *part);
    if (share < at) break;  // filled before it got there
    auto times = time_shapes(searches, runs);
    if (!times) return fail(times.error());
    rebuild.push_back({{"atShare", at}, {"indexedShare", share}, {"queries", *times}});
  }
  auto rest = keldra::bench::fill_as_the_tracker_does(db_path);
  if (!rest) return fail(rest.error());
  add(fill, *rest);

  {
    // Events stored since the last batch, which the searches scan: copies of
    // the newest ones, so that they match as those do.
    auto db = keldra::open_connection(db_path);
    if (!db) return fail(db.error());
    auto newer_rows = db->prepare(
        "INSERT INTO game_events (session_id, occurred_at, severity, category, event_type, "
        "title, summary, details_json, raw_sanitized, amount, quantity, location, item, "
        "mission_id, objective_id) SELECT session_id, occurred_at, severity, category, "
        "event_type, title, summary, details_json, raw_sanitized, amount, quantity, location, "
        "item, mission_id, objective_id FROM game_events ORDER BY id DESC LIMIT ?1");
    if (!newer_rows) return fail(newer_rows.error());
    if (auto st = newer_rows->bind(1, std::int64_t{newer}).run(); !st) return fail(st.error());
  }

  auto queries = time_shapes(shapes, runs);
  if (!queries) return fail(queries.error());

  nlohmann::ordered_json out{
      {"events", shape.events}, {"sessions", shape.sessions}, {"runs", runs},
      {"search", search},       {"rareSearch", rare_search},  {"shortSearch", short_search},
      {"commonShortSearch", common_short_search}, {"oneCharacterSearch", one_character_search},
      {"newer", newer}, {"setupSeconds", setup_seconds},
      {"searchIndexFillSeconds", fill.seconds}, {"searchIndexPassSeconds", fill.pass_seconds},
      {"searchIndexPasses", fill.passes}, {"settingWrites", fill.writes},
      {"settingWriteFailures", fill.failed_writes},
      {"settingWriteLongestWaitMs", fill.longest_write_wait_ms},
      {"rebuild", rebuild}, {"queries", *queries}};
  std::printf("%s\n", out.dump(2, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
  if (!temp_dir.empty()) std::filesystem::remove_all(temp_dir);
  return 0;
}

// Ingests one log file into a fresh database and prints throughput as one JSON
// object. The database lives in a temporary folder that is removed afterwards,
// unless --db names one.
// Then the tracker's part: the search index of the new events, filled by the
// tracker's passes at their pace (the whole fill's time and the time inside
// the passes) beside a thread that writes the log path setting as a path
// command does (its longest wait and its failures). Last the stored rows are
// copied into a fresh database with the same schema but no search index
// (INSERT ... SELECT, one transaction): the cost of storing those rows at
// all. --no-search-index ingests without it.
//   ingest [--archive] [--no-search-index] [--db PATH] <log file>
//   ingest --follow [--rate LINES_PER_SECOND] [--seconds N]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include <sys/resource.h>

#include <nlohmann/json.hpp>

#include "gameplay/capture/archive_import.h"
#include "gameplay/capture/live_ingest.h"
#include "gameplay/store/database.h"
#include "ingest_follow.h"
#include "search_index_fill.h"

namespace {

namespace fs = std::filesystem;

std::int64_t sum(const fs::path& db_path, const char* sql) {
  auto db = keldra::open_connection(db_path);
  if (!db) return -1;
  auto stmt = db->prepare(sql);
  if (!stmt) return -1;
  auto row = stmt->step();
  return row && *row ? stmt->int64(0) : -1;
}

// Processor seconds of this process so far, user and system: on a machine
// shared with other work they vary less than the clock.
double cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

std::uintmax_t file_size_or_zero(const fs::path& p) {
  std::error_code ec;
  const auto n = fs::file_size(p, ec);
  return ec ? 0 : n;
}

// Seconds to copy every session and event of `source` into a fresh database
// in `folder`, or a negative number on failure; the copy's size in `bytes`.
double bare_copy(const fs::path& source, const fs::path& folder, std::uintmax_t& bytes,
                 double& cpu) {
  const fs::path copy = folder / "copy.sqlite3";
  double seconds = -1;
  {
    auto db = keldra::open_connection(copy);
    if (!db || !keldra::run_schema(*db)) return -1;
    if (!keldra::bench::drop_search_index(*db)) return -1;
    auto attach = db->prepare("ATTACH DATABASE ?1 AS source");
    if (!attach || !attach->bind(1, source.string()).run()) return -1;
    const auto start = std::chrono::steady_clock::now();
    const double cpu_start = cpu_seconds();
    if (!db->exec("PRAGMA cache_size=-65536; BEGIN;"
                  "INSERT INTO main.game_sessions SELECT * FROM source.game_sessions;"
                  "INSERT INTO main.game_events SELECT * FROM source.game_events;"
                  "COMMIT;"))
      return -1;
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cpu = cpu_seconds() - cpu_start;
    (void)db->exec("DETACH DATABASE source");
  }
  bytes = file_size_or_zero(copy) + file_size_or_zero(copy.string() + "-wal");
  return seconds;
}

int usage(const char* self) {
  std::fprintf(stderr,
               "usage: %s [--archive] [--no-search-index] [--db PATH] <log file>\n"
               "       %s --follow [--rate LINES_PER_SECOND] [--seconds N]\n",
               self, self);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bool archive = false, follow = false, search_index = true;
  double rate = 20, follow_seconds = 10;
  fs::path db_path, log_path;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--archive") {
      archive = true;
    } else if (arg == "--no-search-index") {
      search_index = false;
    } else if (arg == "--follow") {
      follow = true;
    } else if (arg == "--rate" && i + 1 < argc) {
      rate = std::atof(argv[++i]);
    } else if (arg == "--seconds" && i + 1 < argc) {
      follow_seconds = std::atof(argv[++i]);
    } else if (arg == "--db" && i + 1 < argc) {
      db_path = argv[++i];
    } else if (!arg.starts_with("--") && log_path.empty()) {
      log_path = arg;
    } else {
      return usage(argv[0]);
    }
  }
  if (follow) {
    if (rate <= 0 || follow_seconds <= 0) return usage(argv[0]);
    std::string templ = (fs::temp_directory_path() / "keldra-follow-XXXXXX").string();
    if (!mkdtemp(templ.data())) return 1;
    const int rc = run_follow(templ, rate, follow_seconds);
    std::error_code ec;
    fs::remove_all(templ, ec);
    return rc;
  }
  if (log_path.empty()) return usage(argv[0]);

  fs::path temp_folder;
  if (db_path.empty()) {
    std::string templ = (fs::temp_directory_path() / "keldra-bench-XXXXXX").string();
    if (!mkdtemp(templ.data())) {
      std::perror("mkdtemp");
      return 1;
    }
    temp_folder = templ;
    db_path = temp_folder / keldra::kDatabaseFileName;
  }
  {
    auto db = keldra::open_connection(db_path);
    if (!db || !keldra::run_schema(*db) ||
        (!search_index && !keldra::bench::drop_search_index(*db))) {
      std::fprintf(stderr, "cannot prepare the database %s\n", db_path.c_str());
      return 1;
    }
  }
  const keldra::GameplayState state{db_path, std::make_shared<keldra::TrackerState>()};
  const char* kEvents = "SELECT COUNT(*) FROM game_events";
  const char* kLines = "SELECT COALESCE(SUM(line_count), 0) FROM game_sessions";
  const std::int64_t events_before = sum(db_path, kEvents);
  const std::int64_t lines_before = sum(db_path, kLines);

  const auto start = std::chrono::steady_clock::now();
  const double cpu_start = cpu_seconds();
  std::string error;
  if (archive) {
    auto imported = keldra::import_archived_log(state, log_path);
    if (!imported) error = imported.error();
    else if (!*imported) error = "already imported";
  } else {
    auto stored = keldra::process_live_log(state, log_path);
    if (!stored) error = stored.error();
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double cpu = cpu_seconds() - cpu_start;
  if (!error.empty()) {
    std::fprintf(stderr, "%s: %s\n", log_path.c_str(), error.c_str());
    return 1;
  }

  const std::int64_t events = sum(db_path, kEvents) - events_before;
  const std::int64_t lines = sum(db_path, kLines) - lines_before;
  const auto bytes = file_size_or_zero(log_path);
  const auto db_bytes = file_size_or_zero(db_path) + file_size_or_zero(db_path.string() + "-wal");

  keldra::bench::SearchIndexFill index_fill;
  if (search_index) {
    auto filled = keldra::bench::fill_as_the_tracker_does(db_path);
    if (!filled) {
      std::fprintf(stderr, "search index: %s\n", filled.error().c_str());
      return 1;
    }
    index_fill = *filled;
  }
  // its cost: the work of the passes, not the pauses between them
  const double index_seconds = index_fill.pass_seconds;
  const double index_cpu = index_fill.cpu_seconds;
  const auto indexed_db_bytes =
      file_size_or_zero(db_path) + file_size_or_zero(db_path.string() + "-wal");
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const long peak_rss_kib = usage.ru_maxrss;  // before the copy

  std::string copy_templ = (fs::temp_directory_path() / "keldra-copy-XXXXXX").string();
  if (!mkdtemp(copy_templ.data())) return 1;
  std::uintmax_t copy_bytes = 0;
  double copy_cpu = 0;
  const double copy = bare_copy(db_path, copy_templ, copy_bytes, copy_cpu);
  std::error_code copy_ec;
  fs::remove_all(copy_templ, copy_ec);
  if (copy < 0) {
    std::fprintf(stderr, "the copy of the stored rows failed\n");
    return 1;
  }
  nlohmann::json out{
      {"file", log_path.string()},
      {"mode", archive ? "archive" : "live"},
      {"bytes", bytes},
      {"lines", lines},
      {"eventsStored", events},
      {"seconds", seconds},
      {"linesPerSecond", seconds > 0 ? lines / seconds : 0.0},
      {"bytesPerSecond", seconds > 0 ? bytes / seconds : 0.0},
      {"databaseBytes", db_bytes},
      {"searchIndex", search_index},
      {"searchIndexSeconds", index_fill.seconds},
      {"searchIndexPassSeconds", index_seconds},
      {"searchIndexPasses", index_fill.passes},
      {"settingWrites", index_fill.writes},
      {"settingWriteFailures", index_fill.failed_writes},
      {"settingWriteLongestWaitMs", index_fill.longest_write_wait_ms},
      {"databaseWithSearchIndexBytes", indexed_db_bytes},
      {"peakRssKiB", peak_rss_kib},
      {"copySeconds", copy},
      {"copyBytes", copy_bytes},
      {"secondsPerCopySeconds", copy > 0 ? seconds / copy : 0.0},
      {"withSearchIndexPerCopySeconds", copy > 0 ? (seconds + index_seconds) / copy : 0.0},
      {"cpuSeconds", cpu},
      {"searchIndexCpuSeconds", index_cpu},
      {"copyCpuSeconds", copy_cpu},
      {"cpuPerCopyCpu", copy_cpu > 0 ? cpu / copy_cpu : 0.0},
      {"withSearchIndexCpuPerCopyCpu", copy_cpu > 0 ? (cpu + index_cpu) / copy_cpu : 0.0},
  };
  std::printf("%s\n", out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
  if (!temp_folder.empty()) {
    std::error_code ec;
    fs::remove_all(temp_folder, ec);
  }
  return 0;
}

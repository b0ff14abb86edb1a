// Memory of storing a log that holds one very long line (a corrupt log, a
// stuck writer) between two events: the log is followed live or, with
// --archive, imported, into a fresh database in a temporary folder. Prints
// one JSON object: the peak memory before and after, the events stored and
// whether the stored offset is the file's end.
//   long_line [--archive] [--mib N]     (N: the line's length, 100 MiB)

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <utility>

#include <sys/resource.h>

#include <nlohmann/json.hpp>

#include "gameplay/capture/archive_import.h"
#include "gameplay/capture/live_ingest.h"
#include "gameplay/store/database.h"

namespace {

namespace fs = std::filesystem;

long peak_rss_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// The events stored and the session's offset; -1 each when unreadable.
std::pair<std::int64_t, std::int64_t> stored(const fs::path& db_path) {
  auto db = keldra::open_connection(db_path);
  if (!db) return {-1, -1};
  auto stmt = db->prepare("SELECT (SELECT COUNT(*) FROM game_events), last_offset FROM game_sessions");
  if (!stmt) return {-1, -1};
  auto row = stmt->step();
  if (!row || !*row) return {-1, -1};
  return {stmt->int64(0), stmt->int64(1)};
}

// Written a mebibyte at a time, so writing costs no memory to speak of.
bool write_log(const fs::path& path, long mib) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << "<2025-07-11T19:35:21.000Z> [Notice] <Ev> before[1]\n"
      << "<2025-07-11T19:35:22.000Z> [Notice] <Ev> long[1] ";
  const std::string filler(1 << 20, 'x');
  for (long i = 0; i < mib; ++i) out << filler;
  out << "\n<2025-07-11T19:35:23.000Z> [Notice] <Ev> after[1]\n";
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  bool archive = false;
  long mib = 100;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--archive") {
      archive = true;
    } else if (arg == "--mib" && i + 1 < argc) {
      mib = std::atol(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: %s [--archive] [--mib N]\n", argv[0]);
      return 2;
    }
  }
  std::string templ = (fs::temp_directory_path() / "keldra-long-line-XXXXXX").string();
  if (!mkdtemp(templ.data())) return 1;
  const fs::path folder = templ;
  const fs::path db_path = folder / keldra::kDatabaseFileName;
  const fs::path log = folder / "LIVE" / (archive ? "logbackups/old.log" : "Game.log");
  int rc = 1;
  {
    auto db = keldra::open_connection(db_path);
    if (write_log(log, mib) && db && keldra::run_schema(*db)) rc = 0;
  }
  if (rc == 0) {
    const keldra::GameplayState state{db_path, std::make_shared<keldra::TrackerState>()};
    const long before = peak_rss_kib();
    const auto start = std::chrono::steady_clock::now();
    std::string error;
    if (archive) {
      auto imported = keldra::import_archived_log(state, log);
      if (!imported) error = imported.error();
    } else {
      auto stored = keldra::process_live_log(state, log);
      if (!stored) error = stored.error();
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!error.empty()) {
      std::fprintf(stderr, "%s\n", error.c_str());
      rc = 1;
    } else {
      std::error_code ec;
      const auto bytes = fs::file_size(log, ec);
      const auto [events, offset] = stored(db_path);
      const nlohmann::json out{
          {"mode", archive ? "archive" : "live"},
          {"lineMiB", mib},
          {"eventsStored", events},
          {"offsetAtEnd", !ec && offset == static_cast<std::int64_t>(bytes)},
          {"seconds", seconds},
          {"peakRssBeforeKiB", before},
          {"peakRssKiB", peak_rss_kib()},
      };
      std::printf("%s\n", out.dump().c_str());
    }
  }
  std::error_code ec;
  fs::remove_all(folder, ec);
  return rc;
}

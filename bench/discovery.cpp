// The tracker's pass while no Game.log is found, as it repeats every second:
// discovery over a temporary home of N Steam prefixes (the folders Proton
// makes, last changed an hour ago) and the database beside it. Prints one
// JSON object: file-status calls and processor time per pass, the median
// of the passes after the first.
//   discovery [--prefixes N] [--passes P]     (200 prefixes, 200 passes)
// Builds against an earlier commit too (the bench folder copied there), for
// the two to run side by side.

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "gameplay/capture/tracker.h"
#include "gameplay/store/database.h"
#include "lib/platform/install_roots.h"

#if __has_include("base/folder_watch.h")
#define KELDRA_FOLDER_WATCH 1
#endif

namespace {

std::atomic<long> status_calls{0};

}  // namespace

// Every file-status call of the process, counted on its way to the C library.
extern "C" {
int stat(const char* path, struct stat* st) {
  static auto real = reinterpret_cast<int (*)(const char*, struct stat*)>(dlsym(RTLD_NEXT, "stat"));
  ++status_calls;
  return real(path, st);
}
int lstat(const char* path, struct stat* st) {
  static auto real = reinterpret_cast<int (*)(const char*, struct stat*)>(dlsym(RTLD_NEXT, "lstat"));
  ++status_calls;
  return real(path, st);
}
int fstatat(int dir, const char* path, struct stat* st, int flags) {
  static auto real = reinterpret_cast<int (*)(int, const char*, struct stat*, int)>(dlsym(RTLD_NEXT, "fstatat"));
  ++status_calls;
  return real(dir, path, st, flags);
}
}

namespace {

namespace fs = std::filesystem;

struct BenchApp : keldra::AppHandle {
  keldra::Result<fs::path> data_folder() const override { return keldra::Error{"not used"}; }
#ifdef KELDRA_FOLDER_WATCH
  std::vector<fs::path> game_install_roots(keldra::FolderWatch& watch) const override {
    return keldra::platform::game_install_roots(watch);
  }
#else
  std::vector<fs::path> game_install_roots() const override { return keldra::platform::game_install_roots(); }
#endif
};

double thread_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

void make_prefixes(const fs::path& home, int count) {
  const fs::path compatdata = home / ".local/share/Steam/steamapps/compatdata";
  fs::create_directories(compatdata);
  fs::create_directories(home / ".steam");
  fs::create_directory_symlink("../.local/share/Steam", home / ".steam/steam");
  for (int i = 0; i < count; ++i) {
    const fs::path pfx = compatdata / std::to_string(1000 + i) / "pfx";
    for (const char* folder : {"drive_c/Program Files/Common Files", "drive_c/Program Files (x86)", "drive_c/users/steamuser",
                               "drive_c/windows/system32", "dosdevices"})
      fs::create_directories(pfx / folder);
    fs::create_directory_symlink("../drive_c", pfx / "dosdevices/c:");
    fs::create_directory_symlink("/", pfx / "dosdevices/z:");
  }
  const auto past = fs::file_time_type::clock::now() - std::chrono::hours(1);
  for (const auto& entry : fs::recursive_directory_iterator(home)) {
    std::error_code ec;
    if (!entry.is_symlink()) fs::last_write_time(entry.path(), past, ec);
  }
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int prefixes = 200, passes = 200;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--prefixes") == 0) prefixes = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--passes") == 0) passes = std::atoi(argv[i + 1]);
  }
  char pattern[] = "/tmp/keldra-discovery-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const fs::path top = pattern, home = top / "home", data = top / "data";
  make_prefixes(home, prefixes);
  setenv("HOME", home.c_str(), 1);
  unsetenv("WINEPREFIX");
  fs::create_directories(data);

  keldra::GameplayState state{data / keldra::kDatabaseFileName, std::make_shared<keldra::TrackerState>()};
  {
    auto db = keldra::open_connection(state.db_path);
    if (!db || !keldra::run_schema(*db)) return 1;
  }
  keldra::Tracker tracker(std::make_shared<BenchApp>(), state);
  tracker.pass();  // the first search lists everything
  std::vector<double> cpu, calls;
  for (int i = 0; i < passes; ++i) {
    const long calls_before = status_calls;
    const double cpu_before = thread_cpu_seconds();
    tracker.pass();
    cpu.push_back((thread_cpu_seconds() - cpu_before) * 1e6);
    calls.push_back(static_cast<double>(status_calls - calls_before));
  }
  fs::remove_all(top);
  std::printf("%s\n", nlohmann::json{{"prefixes", prefixes},
                                     {"passes", passes},
                                     {"statusCallsPerPass", median(calls)},
                                     {"cpuMicrosecondsPerPass", median(cpu)}}
                          .dump()
                          .c_str());
  return 0;
}

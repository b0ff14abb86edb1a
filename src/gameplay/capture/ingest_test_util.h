#pragma once
// Helpers for the ingestion tests: a fresh database, log lines, FIFOs, and
// small queries over what was stored.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/test_util.h"
#include "gameplay/capture/gameplay_state.h"
#include "gameplay/capture/log_file.h"

namespace keldra::testing {

namespace fs = std::filesystem;

// A fresh database with the schema, and a tracker state of its own.
inline GameplayState make_store(const fs::path& folder) {
  fs::create_directories(folder);
  const fs::path db_path = folder / kDatabaseFileName;
  auto db = open_connection(db_path);
  EXPECT_OK(db);
  if (db) {
    EXPECT_TRUE(run_schema(*db).ok());
  }
  return GameplayState{db_path, std::make_shared<TrackerState>()};
}

// Column 0 of every row of `sql`, as text ("NULL" for NULL).
inline std::vector<std::string> texts(const fs::path& db_path, const std::string& sql) {
  std::vector<std::string> out;
  auto db = open_connection(db_path);
  if (!db) return {"open failed: " + db.error()};
  auto stmt = db->prepare(sql);
  if (!stmt) return {"prepare failed: " + stmt.error()};
  for (auto row = stmt->step(); row && *row; row = stmt->step())
    out.push_back(stmt->is_null(0) ? "NULL" : stmt->text(0));
  return out;
}

// Column 0 of the first row of `sql` as an integer (-1 when there is none).
inline std::int64_t number(const fs::path& db_path, const std::string& sql) {
  auto db = open_connection(db_path);
  if (!db) return -1;
  auto stmt = db->prepare(sql);
  if (!stmt) return -1;
  auto row = stmt->step();
  return row && *row ? stmt->int64(0) : -1;
}

// A log line that the classifier always turns into an event.
inline std::string event_line(std::string_view stamp, std::string_view name,
                              std::string_view text = "x") {
  return "<" + std::string(stamp) + "> [Notice] <" + std::string(name) + "> " + std::string(text);
}

// An event line far longer than the head the reader keeps of it: a detail in
// that head, another past it, and its "\n".
inline std::string overlong_line(std::string_view stamp) {
  return event_line(stamp, "Ev", "early[kept] " + std::string(2 * kLineHeadBytes, 'x') + " late[skipped]") +
         "\n";
}

// Runs fn() and tells whether it returned within the tests' patience. A FIFO
// at `fifo` is opened for writing afterwards, so a call blocked on it cannot
// hang the test for good.
template <class Fn>
bool returns_without_blocking(const fs::path& fifo, Fn&& fn) {
  auto done = std::async(std::launch::async, std::forward<Fn>(fn));
  const bool in_time = done.wait_for(kPatience) == std::future_status::ready;
  if (!in_time) {
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) ::close(writer);
  }
  done.wait();
  return in_time;
}

inline fs::path make_fifo(const fs::path& path) {
  fs::create_directories(path.parent_path());
  EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
  return path;
}

}  // namespace keldra::testing

#include "gameplay/capture/gameplay_state.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <system_error>

#include "base/text.h"

namespace keldra {
namespace {

std::uint64_t count_sessions(const std::filesystem::path& db_path) {
  auto db = open_connection(db_path);
  if (!db) return 0;
  auto stmt = db->prepare("SELECT COUNT(*) FROM game_sessions");
  if (!stmt) return 0;
  auto row = stmt->step();
  if (!row || !*row || stmt->type(0) != SQLITE_INTEGER) return 0;
  const std::int64_t n = stmt->int64(0);
  return n < 0 ? 0 : static_cast<std::uint64_t>(n);
}

// The history is the player's alone: the database is made (or kept) 0600
// before SQLite opens it, and SQLite gives its -wal and -shm files the
// database's mode; ones left by an older version are narrowed too.
Status make_store_private(const std::filesystem::path& db_path) {
  const int fd = open(db_path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0 || fchmod(fd, 0600) != 0) {
    const Error error{path_text(db_path) + ": " + std::strerror(errno)};
    if (fd >= 0) close(fd);
    return error;
  }
  close(fd);
  for (const char* suffix : {"-wal", "-shm"}) chmod((db_path.native() + suffix).c_str(), 0600);
  return {};
}

}  // namespace

void refresh_session_count(const GameplayState& state) {
  const std::uint64_t count = count_sessions(state.db_path);  // before the lock
  state.tracker->update([&](TrackerFields& f) { f.indexed_sessions = count; });
}

Result<GameplayState> open_store(const AppHandle& app, const TrackerStarter& start_tracker) {
  auto folder = app.data_folder();
  TRY(folder);
  std::error_code ec;
  std::filesystem::create_directories(*folder, ec);
  if (ec) return Error{ec.message()};
  const std::filesystem::path db_path = *folder / kDatabaseFileName;
  if (Status made = make_store_private(db_path); !made) return Error{made.error()};
  {
    auto db = open_connection(db_path);
    TRY(db);
    TRY(run_schema(*db));
  }
  TrackerFields initial;
  initial.log_path = read_log_path_setting(db_path);
  GameplayState state{db_path, std::make_shared<TrackerState>(std::move(initial))};
  refresh_session_count(state);
  if (start_tracker) start_tracker(state);
  return state;
}

}  // namespace keldra

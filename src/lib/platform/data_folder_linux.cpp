/*
 * Resolves per-user folders on Linux. data_folder and cache_folder use an absolute XDG variable,
 * else a home folder from HOME or the user database, and fail rather than fall back to a shared
 * place. make_private_folder creates the folder, then checks its owner and mode through a
 * descriptor opened without following links.
 */
#include "lib/platform/data_folder.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace keldra::platform {
namespace {

// An unset, empty or relative value counts as absent and yields an empty path.
std::filesystem::path absolute_env(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !*value) return {};
  std::filesystem::path p(value);
  return p.is_absolute() ? p : std::filesystem::path{};
}

std::filesystem::path home_folder() {
  if (auto home = absolute_env("HOME"); !home.empty()) return home;
  // If 16384 bytes cannot hold the user's entry, getpwuid_r fails with ERANGE and no home folder
  // is returned.
  std::vector<char> buf(16384);
  passwd pw{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir &&
      found->pw_dir[0] == '/')
    return found->pw_dir;
  return {};
}

// Reads the current errno, so it must be called straight after the failing system call.
Error system_error(const std::filesystem::path& path) {
  return Error{path.string() + ": " + std::strerror(errno)};
}

}  // namespace

Result<std::filesystem::path> cache_folder(std::string_view app_id) {
  std::filesystem::path base = absolute_env("XDG_CACHE_HOME");
  if (base.empty()) {
    const std::filesystem::path home = home_folder();
    if (home.empty()) return Error{"The home folder of the current user is unknown."};
    base = home / ".cache";
  }
  return base / std::filesystem::path(app_id);
}

Status make_private_folder(const std::filesystem::path& folder) {
  std::error_code ec;
  // Parents get the default mode; only the last folder is made private.
  if (folder.has_parent_path()) std::filesystem::create_directories(folder.parent_path(), ec);
  if (ec) return Error{folder.parent_path().string() + ": " + ec.message()};
  // EEXIST is accepted so that an existing folder gets checked and narrowed. A plain file or a
  // symlink with that name also passes this step, but the open below then fails, because of
  // O_DIRECTORY or O_NOFOLLOW.
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return system_error(folder);
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return system_error(folder);
  struct stat st {};
  Status done;
  if (fstat(fd, &st) != 0) {
    done = system_error(folder);
  } else if (st.st_uid != getuid()) {
    done = Error{folder.string() + ": the folder belongs to another user."};
  } else if ((st.st_mode & 07777) != 0700 && fchmod(fd, 0700) != 0) {
    done = system_error(folder);
  }
  close(fd);
  return done;
}

Result<std::filesystem::path> data_folder(std::string_view app_id) {
  std::filesystem::path base = absolute_env("XDG_DATA_HOME");
  if (base.empty()) {
    const std::filesystem::path home = home_folder();
    if (home.empty()) return Error{"The home folder of the current user is unknown."};
    base = home / ".local" / "share";
  }
  return base / std::filesystem::path(app_id);
}

}  // namespace keldra::platform

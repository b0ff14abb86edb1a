#include "lib/platform/data_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace keldra::platform {
namespace {

std::filesystem::path absolute_env(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !*value) return {};
  std::filesystem::path p(value);
  return p.is_absolute() ? p : std::filesystem::path{};
}

std::filesystem::path home_folder() {
  if (auto home = absolute_env("HOME"); !home.empty()) return home;
  std::vector<char> buf(16384);
  passwd pw{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir &&
      found->pw_dir[0] == '/')
    return found->pw_dir;
  return {};
}

}  // namespace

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

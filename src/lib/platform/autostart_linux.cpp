/*
 * Writes, checks and removes the Linux autostart entry. autostart_entry builds the file text,
 * quoting each Exec argument with desktop_exec_argument. autostart_file resolves the entry's path,
 * and autostart_enable validates the program path before writing. The entry goes to a mkstemp file
 * that is synced and then renamed over the final name, so a reader never sees a partial entry.
 */
#include "lib/platform/autostart.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/text.h"

namespace keldra::platform {

namespace fs = std::filesystem;

std::string desktop_exec_argument(std::string_view argument) {
  static constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
  const bool quote = argument.empty() || argument.find_first_of(kReserved) != std::string_view::npos;
  std::string arg;
  if (quote) arg.push_back('"');
  for (char c : argument) {
    if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) arg.push_back('\\');
    arg.push_back(c);
  }
  if (quote) arg.push_back('"');
  // Then the rules of a string value: "%" starts a field code, "\" an escape.
  std::string out;
  for (char c : arg) {
    switch (c) {
      // "%" is not reserved, so /opt/100% stays unquoted and becomes /opt/100%%.
      case '%': out += "%%"; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

std::string autostart_entry(std::string_view name, std::string_view program,
                            const std::vector<std::string>& args) {
  std::string exec = desktop_exec_argument(program);
  for (const std::string& a : args) exec += " " + desktop_exec_argument(a);
  std::string entry = "[Desktop Entry]\nType=Application\nName=";
  entry += name;
  entry += "\nExec=" + exec + "\nTerminal=false\nX-GNOME-Autostart-enabled=true\n";
  return entry;
}

fs::path autostart_file(std::string_view app_id) {
  fs::path config;
  // Only an absolute XDG_CONFIG_HOME is used. Otherwise the base is HOME/.config, or a relative
  // .config when HOME is unset.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') {
    config = xdg;
  } else {
    const char* home = std::getenv("HOME");
    config = fs::path(home ? home : "") / ".config";
  }
  return config / "autostart" / (std::string(app_id) + ".desktop");
}

Result<bool> autostart_is_enabled(std::string_view app_id) {
  std::error_code ec;
  const auto st = fs::status(autostart_file(app_id), ec);
  // A missing file gives a not-found status, which returns false; any other failure returns its
  // text.
  if (ec && ec != std::errc::no_such_file_or_directory) return Error{ec.message()};
  return st.type() == fs::file_type::regular;
}

Status autostart_enable(std::string_view app_id, std::string_view name, std::string_view program,
                        const std::vector<std::string>& args) {
  // Desktops differ on "%%" and drop entries that are not UTF-8: such an
  // entry would never start, so refuse it rather than report success.
  const std::string refused = "Launch at login cannot start the program from " + decode_lossy(program);
  // Both checks come before anything is created, so a refused path leaves no file behind.
  if (!is_valid_utf8(program)) return Error{refused + ": its path is not valid UTF-8."};
  if (program.find('%') != std::string_view::npos) return Error{refused + ": its path contains \"%\"."};
  const fs::path file = autostart_file(app_id);
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  if (ec) return Error{ec.message()};
  std::string tmpl = file.string() + ".XXXXXX";
  // The temporary file sits in the same folder as the entry, so the rename stays within one
  // filesystem.
  const int fd = mkstemp(tmpl.data());
  if (fd < 0) return Error{std::strerror(errno)};
  const std::string entry = autostart_entry(name, program, args);
  // mkstemp creates the file as 0600; 0644 lets the desktop read the entry.
  bool ok = fchmod(fd, 0644) == 0;
  // Retries on EINTR and continues after a partial write. A write of zero bytes counts as failure,
  // so the loop cannot spin forever.
  for (std::size_t done = 0; ok && done < entry.size();) {
    const ssize_t n = write(fd, entry.data() + done, entry.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  ok = ok && fsync(fd) == 0;
  // errno is saved before close() can change it. If only the rename fails, the rename's own errno
  // is reported instead.
  const int saved = errno;
  close(fd);
  if (!ok || rename(tmpl.c_str(), file.c_str()) != 0) {
    const std::string error = std::strerror(ok ? errno : saved);
    unlink(tmpl.c_str());
    return Error{error};
  }
  return {};
}

Status autostart_disable(std::string_view app_id) {
  // ENOENT is ignored, so disabling twice succeeds.
  if (unlink(autostart_file(app_id).c_str()) != 0 && errno != ENOENT) return Error{std::strerror(errno)};
  return {};
}

}  // namespace keldra::platform

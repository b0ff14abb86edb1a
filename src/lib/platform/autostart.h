#pragma once
// Launch at login. Linux: an XDG autostart entry
// $XDG_CONFIG_HOME/autostart/<app_id>.desktop whose Exec line starts the
// program with the given arguments.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace keldra::platform {

// One Exec argument quoted by the Desktop Entry rules, ready for the file.
std::string desktop_exec_argument(std::string_view argument);

// The whole entry for `program` started with `args`.
std::string autostart_entry(std::string_view name, std::string_view program,
                            const std::vector<std::string>& args);

std::filesystem::path autostart_file(std::string_view app_id);

// True when the entry exists as a regular file.
Result<bool> autostart_is_enabled(std::string_view app_id);
// Writes the entry through a temporary file and a rename. A program path
// with "%" or bytes that are not UTF-8 is refused with a text saying so, and
// nothing is written.
Status autostart_enable(std::string_view app_id, std::string_view name, std::string_view program,
                        const std::vector<std::string>& args);
// Removes the entry; an entry that is not there is no error.
Status autostart_disable(std::string_view app_id);

}  // namespace keldra::platform

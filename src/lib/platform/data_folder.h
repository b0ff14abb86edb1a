#pragma once
// Where the application keeps its own files on this platform.

#include <filesystem>
#include <string_view>

#include "base/result.h"

namespace keldra::platform {

// $XDG_DATA_HOME/<app_id> (an absolute XDG_DATA_HOME only), else
// ~/.local/share/<app_id>; an error text when no home folder is known.
Result<std::filesystem::path> data_folder(std::string_view app_id);

#ifndef _WIN32
// $XDG_CACHE_HOME/<app_id> (absolute only), else ~/.cache/<app_id>; the home
// folder is $HOME, else the user database's. Never a shared folder such as
// /tmp: an error text when no home folder is known.
Result<std::filesystem::path> cache_folder(std::string_view app_id);

// Makes `folder` (and its missing parents) exist as a folder of this user
// that only this user may enter (0700): opened without following a
// symlink, its owner checked and its mode set on what was opened, so a
// planted link can never lend its target. The error is the system's text,
// or why the folder is not ours.
Status make_private_folder(const std::filesystem::path& folder);
#endif

}  // namespace keldra::platform

#pragma once
// Where the application keeps its own files on this platform.

#include <filesystem>
#include <string_view>

#include "gameplay/result.h"

namespace keldra::platform {

// $XDG_DATA_HOME/<app_id> (an absolute XDG_DATA_HOME only), else
// ~/.local/share/<app_id>; an error text when no home folder is known.
Result<std::filesystem::path> data_folder(std::string_view app_id);

}  // namespace keldra::platform

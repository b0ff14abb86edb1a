// Windows build only: the user's roaming application-data folder.
#include "lib/platform/data_folder.h"

#include <shlobj.h>

namespace keldra::platform {

// Appends the app id to the roaming application-data folder as one relative path; the folder
// itself is not created here.
Result<std::filesystem::path> data_folder(std::string_view app_id) {
  PWSTR raw = nullptr;
  const HRESULT hr = SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &raw);
  if (FAILED(hr)) {
    // The buffer is freed even on failure, because the call can hand one back that the caller must
    // release either way.
    CoTaskMemFree(raw);
    return Error{"The roaming application-data folder could not be found."};
  }
  std::filesystem::path folder(raw);
  CoTaskMemFree(raw);
  return folder / std::filesystem::path(app_id);
}

}  // namespace keldra::platform

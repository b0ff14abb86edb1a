#pragma once
// The answer of the page's scheme (keldra://localhost/...): a pure function of
// the request path, so the shell only hands its result to the web view.

#include <string>
#include <string_view>

#include "lib/assets/asset_table.h"

namespace keldra::assets {

struct AssetResponse {
  int status = 200;        // 200, 404 (not in the table) or 500 (entry does not decompress)
  std::string mime_type;   // the entry's type; "text/plain" for errors
  std::string body;        // the file's bytes, decompressed
};

// Serves `request_path` (a query or fragment is ignored) from `table`: "/" and
// "index.html" mean "/index.html"; any other path must match an entry exactly.
AssetResponse serve_asset(AssetTable table, std::string_view request_path);

}  // namespace keldra::assets

/*
 * Binary search with lower_bound, so the table must be sorted by plain string_view order; only an
 * exact path match is returned.
 */
#include "lib/assets/asset_table.h"

#include <algorithm>

namespace keldra::assets {

const EmbeddedAsset* find_asset(AssetTable table, std::string_view path) {
  auto it = std::lower_bound(table.begin(), table.end(), path,
                             [](const EmbeddedAsset& a, std::string_view p) { return a.path < p; });
  return it != table.end() && it->path == path ? &*it : nullptr;
}

}  // namespace keldra::assets

#pragma once
// The page's files compiled into the program: a read-only table, sorted by
// path, of Brotli-compressed contents. Generated at build time by asset_pack.

#include <cstddef>
#include <span>
#include <string_view>

namespace keldra::assets {

struct EmbeddedAsset {
  std::string_view path;        // address within the page, beginning with "/"
  std::string_view compressed;  // the file's bytes, Brotli-compressed
  std::size_t size;             // the file's size in bytes, uncompressed
  std::string_view mime_type;
};

using AssetTable = std::span<const EmbeddedAsset>;

// The built page folder of this build (or the placeholder page when no page
// was built), sorted by path.
AssetTable embedded_assets();

// The entry with exactly `path` in a table sorted by path, or nullptr.
const EmbeddedAsset* find_asset(AssetTable table, std::string_view path);

}  // namespace keldra::assets

/*
 * Strips any query or fragment, maps "/" and "index.html" to "/index.html", finds the exact entry,
 * and decompresses it into a body pre-sized to the recorded size. A missing entry answers 404, and
 * an entry that fails to decompress or decodes to a different length answers 500.
 */
#include "lib/assets/asset_handler.h"

#include <brotli/decode.h>

namespace keldra::assets {

AssetResponse serve_asset(AssetTable table, std::string_view request_path) {
  // "/a.js?v=1#x" becomes "/a.js".
  std::string_view path = request_path.substr(0, request_path.find_first_of("?#"));
  if (path == "/" || path == "index.html") path = "/index.html";
  const EmbeddedAsset* asset = find_asset(table, path);
  if (!asset) return {404, "text/plain", "Not found: " + std::string(path)};

  AssetResponse response{200, std::string(asset->mime_type), std::string(asset->size, '\0')};
  size_t decoded = response.body.size();
  const auto result = BrotliDecoderDecompress(
      asset->compressed.size(), reinterpret_cast<const uint8_t*>(asset->compressed.data()), &decoded,
      reinterpret_cast<uint8_t*>(response.body.data()));
  // Output longer than the recorded size fails for lack of room, and shorter output fails the
  // length check.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != asset->size) {
    return {500, "text/plain", "Damaged asset: " + std::string(path)};
  }
  return response;
}

}  // namespace keldra::assets

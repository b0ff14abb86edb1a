/*
 * Checks serve_asset, find_asset and mime_type_for against the placeholder page folder, the
 * build's own table, and small hand-built tables with Brotli data made in the test.
 */
#include "lib/assets/asset_handler.h"

#include <gtest/gtest.h>

#include <brotli/encode.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "lib/assets/mime.h"

namespace keldra::assets {

// Generated from the placeholder page folder by the same asset_pack step as
// the program's own table.
AssetTable placeholder_assets();

namespace {

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // Read in binary mode, so the comparison is byte for byte.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ServeAsset, ServesThePageItsScriptAndStyleSheet) {
  struct Case {
    const char* request;
    const char* file;
    const char* mime;
  };
  // Covers the root and bare "index.html" aliases, plus a path carrying both a query and a
  // fragment.
  const Case cases[] = {
      {"/", "index.html", "text/html"},
      {"index.html", "index.html", "text/html"},
      {"/index.html", "index.html", "text/html"},
      {"/index.html?x=1#top", "index.html", "text/html"},
      {"/assets/placeholder.js", "assets/placeholder.js", "text/javascript"},
      {"/assets/placeholder.css", "assets/placeholder.css", "text/css"},
  };
  for (const Case& c : cases) {
    const AssetResponse r = serve_asset(placeholder_assets(), c.request);
    EXPECT_EQ(r.status, 200) << c.request;
    EXPECT_EQ(r.mime_type, c.mime) << c.request;
    EXPECT_EQ(r.body, read_file(std::filesystem::path(KELDRA_PLACEHOLDER_DIR) / c.file)) << c.request;
  }
}

TEST(ServeAsset, AnswersNotFoundForAnythingElse) {
  // Only exact matches are served: letter case, a missing leading slash, dot segments, doubled
  // slashes and trailing slashes all give 404. An empty table gives 404 even for "/".
  for (const char* request : {"/missing.js", "/ships/81.png", "", "index.htm", "/INDEX.HTML", "/assets/",
                              "assets/placeholder.js", "/assets/../index.html", "//index.html", "/index.html/"}) {
    const AssetResponse r = serve_asset(placeholder_assets(), request);
    EXPECT_EQ(r.status, 404) << request;
    EXPECT_EQ(r.mime_type, "text/plain") << request;
  }
  EXPECT_EQ(serve_asset({}, "/").status, 404);
}

// Every file in the folder must be in the table with the same size and bytes, and the entry count
// must equal the file count, so the table holds no extra entries either.
TEST(ServeAsset, TablesHoldEveryFileByteForByte) {
  namespace fs = std::filesystem;
  size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(KELDRA_PLACEHOLDER_DIR)) {
    if (!entry.is_regular_file()) continue;
    ++files;
    const std::string path = "/" + fs::relative(entry.path(), KELDRA_PLACEHOLDER_DIR).generic_string();
    const EmbeddedAsset* asset = find_asset(placeholder_assets(), path);
    ASSERT_NE(asset, nullptr) << path;
    EXPECT_EQ(asset->size, entry.file_size());
    EXPECT_EQ(serve_asset(placeholder_assets(), path).body, read_file(entry.path())) << path;
  }
  EXPECT_EQ(placeholder_assets().size(), files);

  // The program's own table, whichever page folder this build embeds.
  const AssetTable own = embedded_assets();
  ASSERT_NE(find_asset(own, "/index.html"), nullptr);
  for (size_t i = 0; i < own.size(); ++i) {
    if (i > 0) {
      // Strict order also rules out duplicate paths, which find_asset's lower_bound could not tell
      // apart.
      EXPECT_LT(own[i - 1].path, own[i].path);  // sorted, so look-up can bisect
    }
    const AssetResponse r = serve_asset(own, own[i].path);
    EXPECT_EQ(r.status, 200) << own[i].path;
    EXPECT_EQ(r.body.size(), own[i].size) << own[i].path;
    // The stored type must agree with the extension rule, for whichever page this build embeds.
    EXPECT_EQ(r.mime_type, mime_type_for(own[i].path)) << own[i].path;
  }
}

std::string brotli(const std::string& bytes) {
  // Sized to the encoder's worst case first, then shrunk to what was actually written.
  std::string packed(BrotliEncoderMaxCompressedSize(bytes.size()), '\0');
  size_t size = packed.size();
  EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                                    reinterpret_cast<const uint8_t*>(bytes.data()), &size,
                                    reinterpret_cast<uint8_t*>(packed.data())));
  packed.resize(size);
  return packed;
}

TEST(ServeAsset, RoundTripsBinaryBytes) {
  std::string bytes;
  // 7919 is odd, so i*7919 mod 256 runs through all 256 byte values, NUL included. The 70000 bytes
  // also exceed 64 KiB.
  for (int i = 0; i < 70000; ++i) bytes += static_cast<char>((i * 7919) % 256);
  const std::string packed = brotli(bytes);
  const std::string packed_empty = brotli("");
  // Listed in path order, which find_asset requires. Entry 82 reuses valid data but records one
  // byte too many, so it must give 500 just like the non-Brotli entry 83.
  const EmbeddedAsset table[] = {
      {"/empty.txt", packed_empty, 0, "text/plain"},
      {"/ships/81.png", packed, bytes.size(), "image/png"},
      {"/ships/82.jpg", packed, bytes.size() + 1, "image/jpeg"},  // size disagrees with the data
      {"/ships/83.jpg", "not brotli", 10, "image/jpeg"},
  };
  const AssetResponse picture = serve_asset(table, "/ships/81.png");
  EXPECT_EQ(picture.status, 200);
  EXPECT_EQ(picture.mime_type, "image/png");
  EXPECT_EQ(picture.body, bytes);
  const AssetResponse empty = serve_asset(table, "/empty.txt");
  EXPECT_EQ(empty.status, 200);
  EXPECT_EQ(empty.body, "");
  EXPECT_EQ(serve_asset(table, "/ships/82.jpg").status, 500);
  EXPECT_EQ(serve_asset(table, "/ships/83.jpg").status, 500);
}

TEST(MimeType, ByExtension) {
  struct Case {
    const char* path;
    const char* mime;
  };
  // Covers upper-case extensions, a dot inside a folder name (not an extension), and ".gz", which
  // takes only the last extension and is unknown.
  const Case cases[] = {
      {"/index.html", "text/html"},
      {"/assets/index-3f2a.js", "text/javascript"},
      {"/assets/index-3f2a.CSS", "text/css"},
      {"/made-by-community.png", "image/png"},
      {"/ships/12.jpg", "image/jpeg"},
      {"/ships/12.JPEG", "image/jpeg"},
      {"/icon.svg", "image/svg+xml"},
      {"/font.woff2", "font/woff2"},
      {"/data.json", "application/json"},
      {"/README", "application/octet-stream"},
      {"/a.dir/README", "application/octet-stream"},
      {"/archive.tar.gz", "application/octet-stream"},
  };
  for (const Case& c : cases) EXPECT_EQ(mime_type_for(c.path), c.mime) << c.path;
}

}  // namespace
}  // namespace keldra::assets

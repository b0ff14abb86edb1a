/*
 * Maps a path to its MIME type by its last extension after any folder, compared without letter
 * case against a fixed table.
 */
#include "lib/assets/mime.h"

#include <string>

namespace keldra::assets {

std::string_view mime_type_for(std::string_view path) {
  struct Entry {
    std::string_view extension, type;
  };
  static constexpr Entry kTypes[] = {
      {".html", "text/html"},       {".htm", "text/html"},         {".js", "text/javascript"},
      {".mjs", "text/javascript"},  {".css", "text/css"},          {".json", "application/json"},
      {".map", "application/json"}, {".svg", "image/svg+xml"},     {".png", "image/png"},
      {".jpg", "image/jpeg"},       {".jpeg", "image/jpeg"},       {".gif", "image/gif"},
      {".webp", "image/webp"},      {".ico", "image/x-icon"},      {".woff", "font/woff"},
      {".woff2", "font/woff2"},     {".ttf", "font/ttf"},          {".txt", "text/plain"},
      {".wasm", "application/wasm"}, {".webmanifest", "application/manifest+json"},
  };
  const size_t dot = path.rfind('.');
  const size_t slash = path.rfind('/');
  // "/a.dir/README" has its last dot before the last slash, so it has no extension.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
    return "application/octet-stream";
  }
  std::string extension(path.substr(dot));
  // A lower-cased copy, so ".CSS" and ".JPEG" match.
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (const Entry& e : kTypes) {
    if (e.extension == extension) return e.type;
  }
  return "application/octet-stream";
}

bool is_text_type(std::string_view mime_type) {
  return mime_type.starts_with("text/") || mime_type == "application/json" ||
         mime_type == "image/svg+xml" || mime_type == "application/manifest+json";
}

}  // namespace keldra::assets

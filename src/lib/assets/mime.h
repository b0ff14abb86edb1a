#pragma once
// MIME types of the page's files, by file name extension.

#include <string_view>

namespace keldra::assets {

// The MIME type for `path` by its extension (any letter case): HTML, scripts
// (as "text/javascript", which module scripts need), style sheets, pictures,
// fonts, JSON; "application/octet-stream" for anything else.
std::string_view mime_type_for(std::string_view path);

// True for types worth the slowest, smallest compression (text of any kind).
bool is_text_type(std::string_view mime_type);

}  // namespace keldra::assets

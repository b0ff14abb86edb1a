#pragma once
// The names fonts.json may give a font family: letters, digits, spaces, '-'
// and '_', so a CSS list carries them bare or in plain double quotes and the
// window's style rule needs no escaping.

#include <algorithm>
#include <cctype>
#include <string_view>

namespace keldra::config {

inline bool plain_font_family(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
    return std::isalnum(c) || c == ' ' || c == '-' || c == '_';
  });
}

}  // namespace keldra::config

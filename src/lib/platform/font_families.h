#pragma once
// The web engine looks a font list up family by family, for every size and
// weight a page uses, and each family the machine lacks costs it a full
// font-system search (about a millisecond with the usual configuration). The
// page's text fonts name several families no Linux machine has, so the first
// screen spent a few hundred milliseconds on them. These are asked once,
// here, the way the engine asks, and the window hands the page only the ones
// the engine would use: the same text, without the searches.

#include <string>
#include <vector>

namespace keldra::platform {

// The families of `families` the web engine would use on this machine, in
// their order: one it would refuse (not installed, nor a strong alias of an
// installed one) is left out. Generic families always stay. When the font
// system cannot answer, the list comes back as it is.
std::vector<std::string> usable_font_families(const std::vector<std::string>& families);

// A CSS font-family list of `families`: generic keywords bare, every other
// name in double quotes. The names hold letters, digits, spaces, '-' and '_'
// only (the configuration generator checks the same); others are left out.
std::string css_font_family_list(const std::vector<std::string>& families);

}  // namespace keldra::platform

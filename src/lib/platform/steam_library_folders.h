#pragma once
// The libraries a Steam root's steamapps/libraryfolders.vdf lists. The file
// is Valve's KeyValues text form, small enough for a reader of our own:
// tokens are "quoted" texts (with \" \\ \n \t escapes) or bare words, "{"
// and "}" open and close a block, and // starts a comment to the line's end.
// A key is followed by a text or a block. The libraries are the "path" of
// each block inside the top "libraryfolders" block (keys in any letter
// case), or, in the older form, each text there whose key is a number.

#include <filesystem>
#include <string_view>
#include <vector>

namespace keldra::platform {

// The library folders `text` lists, in its order; none for a broken file.
std::vector<std::filesystem::path> steam_library_folders(std::string_view text);

}  // namespace keldra::platform

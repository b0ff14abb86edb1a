#pragma once
#include <filesystem>

// Follows a log in a temporary Wine prefix under `folder` while `rate` lines a
// second are appended for `seconds`; prints one JSON object.
int run_follow(const std::filesystem::path& folder, double rate, double seconds);

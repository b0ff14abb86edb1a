#pragma once
// Semantic versions (semver.org 2.0), for deciding whether a release is newer
// than the running program.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace keldra::net {

struct SemanticVersion {
  uint64_t major = 0, minor = 0, patch = 0;
  std::vector<std::string> prerelease;  // dot-separated identifiers after "-"
};

// Parses "MAJOR.MINOR.PATCH[-prerelease][+build]", a leading "v" allowed;
// build metadata is dropped. Nothing for anything else (leading zeros, empty
// identifiers, missing parts).
std::optional<SemanticVersion> parse_semantic_version(std::string_view text);

// Semver precedence: negative, zero or positive as `a` is lower than, equal
// to or higher than `b`; a pre-release is lower than its release.
int compare_versions(const SemanticVersion& a, const SemanticVersion& b);

}  // namespace keldra::net

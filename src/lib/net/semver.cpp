/*
 * Parses and orders semantic versions. parse_semantic_version strips one leading v and the +build
 * part, checks each pre-release identifier, then requires exactly three numeric core parts.
 * compare_versions orders the core numbers first, then the pre-release identifiers one by one. The
 * parser's rejection of leading zeros is what lets compare_identifiers order numeric identifiers
 * by their length.
 */
#include "lib/net/semver.h"

#include <algorithm>

#include "base/text.h"

namespace keldra::net {
namespace {

std::optional<uint64_t> number(std::string_view s) {
  // At most 19 digits, so the largest accepted value, 9999999999999999999, stays below 2^64 and
  // the loop cannot overflow; "0" passes but "07" does not.
  if (!all_ascii_digits(s) || (s.size() > 1 && s[0] == '0') || s.size() > 19) return std::nullopt;
  uint64_t value = 0;
  for (char c : s) value = value * 10 + static_cast<uint64_t>(c - '0');
  return value;
}

bool is_identifier(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
  });
}

std::vector<std::string_view> split(std::string_view s, char separator) {
  std::vector<std::string_view> parts;
  while (true) {
    const size_t at = s.find(separator);
    parts.push_back(s.substr(0, at));
    if (at == std::string_view::npos) return parts;
    s.remove_prefix(at + 1);
  }
}

int compare_identifiers(std::string_view a, std::string_view b) {
  const bool a_numeric = all_ascii_digits(a), b_numeric = all_ascii_digits(b);
  if (a_numeric && b_numeric) {  // no leading zeros, so length orders first
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
  }
  // Mixed kinds: the numeric identifier is lower, so "1" sorts before "beta".
  if (a_numeric != b_numeric) return a_numeric ? -1 : 1;
  return a.compare(b);
}

}  // namespace

std::optional<SemanticVersion> parse_semantic_version(std::string_view text) {
  if (text.starts_with('v')) text.remove_prefix(1);
  // Build metadata is cut off first, so a hyphen inside it is never taken for the start of a
  // pre-release.
  if (const size_t plus = text.find('+'); plus != std::string_view::npos) {
    for (std::string_view id : split(text.substr(plus + 1), '.')) {
      if (!is_identifier(id)) return std::nullopt;
    }
    text = text.substr(0, plus);
  }
  SemanticVersion version;
  if (const size_t dash = text.find('-'); dash != std::string_view::npos) {
    for (std::string_view id : split(text.substr(dash + 1), '.')) {
      if (!is_identifier(id) || (all_ascii_digits(id) && !number(id))) return std::nullopt;
      version.prerelease.emplace_back(id);
    }
    text = text.substr(0, dash);
  }
  const std::vector<std::string_view> core = split(text, '.');
  if (core.size() != 3) return std::nullopt;
  const auto major = number(core[0]), minor = number(core[1]), patch = number(core[2]);
  if (!major || !minor || !patch) return std::nullopt;
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;
  return version;
}

int compare_versions(const SemanticVersion& a, const SemanticVersion& b) {
  if (a.major != b.major) return a.major < b.major ? -1 : 1;
  if (a.minor != b.minor) return a.minor < b.minor ? -1 : 1;
  if (a.patch != b.patch) return a.patch < b.patch ? -1 : 1;
  // A version without a pre-release outranks one with it: 1.0.0 against 1.0.0-rc.1 gives 1.
  if (a.prerelease.empty() || b.prerelease.empty()) {
    return a.prerelease.empty() == b.prerelease.empty() ? 0 : (a.prerelease.empty() ? 1 : -1);
  }
  const size_t n = std::min(a.prerelease.size(), b.prerelease.size());
  for (size_t i = 0; i < n; ++i) {
    if (int c = compare_identifiers(a.prerelease[i], b.prerelease[i]); c != 0) return c < 0 ? -1 : 1;
  }
  if (a.prerelease.size() == b.prerelease.size()) return 0;
  // When all shared identifiers are equal, the longer list is higher, so alpha sorts before
  // alpha.1.
  return a.prerelease.size() < b.prerelease.size() ? -1 : 1;
}

}  // namespace keldra::net

/*
 * Turns the text of each launcher's record file into the Wine prefix paths it names. Each reader
 * finds the one value it cares about and passes it to a shared path check. The YAML and JSON
 * readers absorb parse failures and return an empty list, so a broken file looks the same to
 * callers as one that names nothing.
 */
#include "lib/platform/launcher_records.h"

#include <yaml-cpp/yaml.h>

#include <nlohmann/json.hpp>
#include <string>

#include "base/text.h"

namespace keldra::platform {

namespace fs = std::filesystem;

namespace {

// An absolute path, or one from the home folder; anything else names no place.
std::vector<fs::path> recorded(std::string_view text, const fs::path& home) {
  // Surrounding white space goes first, so a trailing carriage return does not count against the
  // path. A bare "~", a "~user/" form, or "~/" with an empty home all yield nothing.
  text = trim_white_space(text);
  if (text.starts_with("~/") && !home.empty()) return {home / text.substr(2)};
  if (text.starts_with('/')) return {fs::path(text)};
  return {};
}

}  // namespace

std::vector<fs::path> lutris_game_prefix(std::string_view text, const fs::path& home) {
  try {
    const YAML::Node file = YAML::Load(std::string(text));
    if (!file.IsMap()) return {};
    const YAML::Node game = file["game"];
    if (!game.IsMap()) return {};
    const YAML::Node prefix = game["prefix"];
    if (!prefix.IsScalar()) return {};
    // A quoted scalar arrives unquoted, so '/with: colon' yields /with: colon. An empty "prefix:"
    // line is a null node, not a scalar, and was already refused.
    return recorded(prefix.Scalar(), home);
  } catch (const std::exception&) {
    return {};  // a broken file names no prefix
  }
}

std::vector<fs::path> heroic_wine_prefixes(std::string_view text, const fs::path& home) {
  // With exceptions off, bad JSON yields a discarded value that is not an object, so nothing is
  // returned. This covers empty text and text cut short.
  const nlohmann::json file = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!file.is_object()) return {};
  std::vector<fs::path> out;
  auto take = [&](const nlohmann::json& settings) {
    if (!settings.is_object()) return;
    const auto prefix = settings.find("winePrefix");
    if (prefix == settings.end() || !prefix->is_string()) return;
    for (fs::path& p : recorded(prefix->get_ref<const std::string&>(), home)) out.push_back(std::move(p));
  };
  // The file's own top-level winePrefix is taken first, then one from each member. Members that
  // are arrays or scalars are skipped by the object check in take.
  take(file);
  for (const auto& [key, settings] : file.items()) take(settings);
  return out;
}

std::vector<fs::path> helper_wine_dir(std::string_view text, const fs::path& home) {
  // Only the first line counts. With no newline, find returns npos and substr keeps the whole
  // text.
  return recorded(text.substr(0, text.find('\n')), home);
}

}  // namespace keldra::platform

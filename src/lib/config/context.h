#pragma once
// The application context the shell runs with: configuration, grants with
// their allow-lists, the default window icon and the embedded page assets.

#include <cstdint>
#include <span>

#include "lib/assets/asset_table.h"
#include "lib/config/app_config.h"
#include "lib/config/grants.h"

namespace keldra::config {

struct WindowIcon {
  int width = 0;
  int height = 0;
  std::span<const uint8_t> rgba;  // width * height * 4 bytes, straight alpha, static storage
};

struct ApplicationContext {
  AppConfig config;
  Capabilities capabilities;
  WindowIcon default_window_icon;
  assets::AssetTable assets;  // empty until the start-up code attaches embedded_assets()
};

// Assembles the built-in configuration, grants, allow-lists and icon. Fixed
// values only: no input, no environment, no failure but running out of
// memory. Run once, on the start-up thread with the large stack.
ApplicationContext generate_context();

// The window labelled `label`, or nullptr.
const WindowConfig* find_window(const AppConfig& config, std::string_view label);

}  // namespace keldra::config

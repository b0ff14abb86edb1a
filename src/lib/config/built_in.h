#pragma once
// The configuration compiled into the program. The definitions are generated
// at build time from config/*.json by config_gen; generate_context is the way
// in for everyone but tests.

#include <cstdint>
#include <span>

#include "lib/config/app_config.h"
#include "lib/config/grants.h"

namespace keldra::config {

// config/app.json, with the updater endpoint and public key of the build.
AppConfig built_in_app_config();

// config/grants.json with the allow-lists of config/allowlists.json, hosts
// taken from config/services.json.
Capabilities built_in_capabilities();

// icons/32x32.rgba: 32 x 32 pixels, RGBA 8 bits a channel, rows from the top.
std::span<const uint8_t> built_in_window_icon();

}  // namespace keldra::config

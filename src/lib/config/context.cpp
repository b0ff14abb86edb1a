/*
 * Assembles the application context from the generated built-in functions and finds windows by
 * label with a linear search over AppConfig::windows.
 */
#include "lib/config/context.h"

#include <algorithm>

#include "lib/config/built_in.h"

namespace keldra::config {

ApplicationContext generate_context() {
  ApplicationContext context;
  context.config = built_in_app_config();
  context.capabilities = built_in_capabilities();
  // The span refers to the generated 4096-byte array of 32 by 32 RGBA pixels.
  context.default_window_icon = WindowIcon{32, 32, built_in_window_icon()};
  return context;
}

const WindowConfig* find_window(const AppConfig& config, std::string_view label) {
  auto it = std::find_if(config.windows.begin(), config.windows.end(),
                         [&](const WindowConfig& w) { return w.label == label; });
  return it == config.windows.end() ? nullptr : &*it;
}

}  // namespace keldra::config

#include "lib/platform/renderer_workaround.h"

#include <cstdlib>
#include <fstream>

namespace keldra::platform {

constexpr const char* kDmabufVariable = "WEBKIT_DISABLE_DMABUF_RENDERER";

bool should_disable_dmabuf_renderer(const std::optional<std::string>& current, bool nvidia_loaded) {
  return !current && nvidia_loaded;
}

bool nvidia_driver_loaded(const std::filesystem::path& proc) {
  std::error_code ec;
  if (std::filesystem::exists(proc / "driver" / "nvidia", ec)) return true;
  std::ifstream modules(proc / "modules");
  std::string line;
  while (std::getline(modules, line))
    if (line.starts_with("nvidia_drm ")) return true;
  return false;
}

void apply_renderer_workaround() {
  const char* value = std::getenv(kDmabufVariable);
  const std::optional<std::string> current = value ? std::optional<std::string>(value) : std::nullopt;
  if (should_disable_dmabuf_renderer(current, nvidia_driver_loaded())) setenv(kDmabufVariable, "1", 0);
}

}  // namespace keldra::platform

/*
 * Decides which rendering switches of the web engine to set, from the environment and from probes
 * of /proc and /dev/dri, and sets them for this process. Each decision is split into a pure check
 * of the variable's current value and a probe of the system. The tests drive the two halves
 * separately.
 */
#include "lib/platform/renderer_workaround.h"

#include <cstdlib>
#include <fstream>

namespace keldra::platform {

constexpr const char* kDmabufVariable = "WEBKIT_DISABLE_DMABUF_RENDERER";
constexpr const char* kCpuPaintingVariable = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";
constexpr const char* kNoCompositingVariable = "WEBKIT_DISABLE_COMPOSITING_MODE";

// Keeps unset (nullopt) apart from set-but-empty, since any set value, even an empty one, counts
// as the user's choice.
std::optional<std::string> variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

bool should_disable_dmabuf_renderer(const std::optional<std::string>& current, bool nvidia_loaded) {
  return !current && nvidia_loaded;
}

bool nvidia_driver_loaded(const std::filesystem::path& proc) {
  std::error_code ec;
  // The error_code overload returns false instead of throwing, so an unreadable folder reads as no
  // driver.
  if (std::filesystem::exists(proc / "driver" / "nvidia", ec)) return true;
  std::ifstream modules(proc / "modules");
  std::string line;
  while (std::getline(modules, line))
    if (line.starts_with("nvidia_drm ")) return true;
  return false;
}

bool should_set_without_gpu(const std::optional<std::string>& current, bool gpu_present) {
  return !current && !gpu_present;
}

bool gpu_render_node_present(const std::filesystem::path& dev) {
  std::error_code ec;
  // A missing or unreadable folder gives an empty iteration through ec, so it reads as no GPU.
  for (const auto& entry : std::filesystem::directory_iterator(dev, ec))
    if (entry.path().filename().string().starts_with("renderD")) return true;
  return false;
}

void apply_renderer_workaround() {
  if (should_disable_dmabuf_renderer(variable(kDmabufVariable), nvidia_driver_loaded()))
    setenv(kDmabufVariable, "1", 0);
  const bool gpu = gpu_render_node_present();
  for (const char* name : {kCpuPaintingVariable, kNoCompositingVariable})
    if (should_set_without_gpu(variable(name), gpu)) setenv(name, "1", 0);
}

}  // namespace keldra::platform

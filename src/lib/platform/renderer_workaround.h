#pragma once
// The web engine's DMA-BUF renderer draws a blank window with NVIDIA's
// proprietary driver on many setups; with that driver loaded it is switched
// off unless the user chose a value of their own.

#include <filesystem>
#include <optional>
#include <string>

namespace keldra::platform {

// Whether WEBKIT_DISABLE_DMABUF_RENDERER should be set to 1: only when the
// variable is unset (any value of the user's, even "0", wins) and the NVIDIA
// driver is loaded.
bool should_disable_dmabuf_renderer(const std::optional<std::string>& current, bool nvidia_loaded);

// The NVIDIA driver is loaded: <proc>/driver/nvidia exists or nvidia_drm is
// listed in <proc>/modules.
bool nvidia_driver_loaded(const std::filesystem::path& proc = "/proc");

// Applies the decision to this process's environment. Call before GTK or the
// web engine start (they read it once).
void apply_renderer_workaround();

}  // namespace keldra::platform

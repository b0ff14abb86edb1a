#pragma once
// The web engine's DMA-BUF renderer draws a blank window with NVIDIA's
// proprietary driver on many setups; with that driver loaded it is switched
// off unless the user chose a value of their own. Without a GPU the engine's
// GPU painting and its compositor run in software GL: slower to the first
// paint (the compositor alone some 180 ms) and larger than painting on the CPU
// straight into the window, so there it does that.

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

// Whether a switch for machines without a GPU (WEBKIT_SKIA_ENABLE_CPU_RENDERING,
// WEBKIT_DISABLE_COMPOSITING_MODE) should be set to 1: only when the variable
// is unset and the machine has no GPU.
bool should_set_without_gpu(const std::optional<std::string>& current, bool gpu_present);

// A GPU is present: <dev> holds a render node (renderD*).
bool gpu_render_node_present(const std::filesystem::path& dev = "/dev/dri");

// Applies these decisions to this process's environment. Call before GTK or the
// web engine start (they read it once).
void apply_renderer_workaround();

}  // namespace keldra::platform

/*
 * Checks the renderer decisions as pure functions over a table of values. The driver and GPU
 * probes are checked against a temporary folder laid out like /proc or /dev/dri.
 */
#include "lib/platform/renderer_workaround.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

#include "base/test_util.h"

namespace keldra::platform {
namespace {

namespace fs = std::filesystem;

TEST(RendererWorkaround, OnlyAnUnsetVariableWithTheDriverLoaded) {
  struct Case {
    std::optional<std::string> current;
    bool nvidia;
    bool disable;
  };
  // An empty string counts as set, so it too blocks the switch.
  const Case cases[] = {
      {std::nullopt, true, true},  {std::nullopt, false, false}, {"0", true, false},
      {"1", true, false},          {"", true, false},            {"0", false, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(should_disable_dmabuf_renderer(c.current, c.nvidia), c.disable)
        << (c.current ? *c.current : "(unset)") << " nvidia=" << c.nvidia;
}

TEST(RendererWorkaround, FindsTheDriverInProc) {
  const testing::TempDir dir("keldra-proc");
  const fs::path& proc = dir.path();
  EXPECT_FALSE(nvidia_driver_loaded(proc));  // neither file
  // The lines follow the modules layout: name, size, use count, then the rest.
  std::ofstream(proc / "modules") << "snd_hda_intel 57344 3 - Live 0x0\nnvidia_uvm 1 0 - Live 0x0\n";
  EXPECT_FALSE(nvidia_driver_loaded(proc));  // another nvidia module is not the display driver
  // Appending the display module flips the answer.
  std::ofstream(proc / "modules", std::ios::app) << "nvidia_drm 77824 4 - Live 0x0\n";
  EXPECT_TRUE(nvidia_driver_loaded(proc));
  // With modules gone, the driver folder alone must still be found.
  fs::remove(proc / "modules");
  fs::create_directories(proc / "driver" / "nvidia");
  EXPECT_TRUE(nvidia_driver_loaded(proc));
}

TEST(RendererWorkaround, SoftwareSwitchesOnlyWithoutAGpuAndAnUnsetVariable) {
  EXPECT_TRUE(should_set_without_gpu(std::nullopt, false));
  EXPECT_FALSE(should_set_without_gpu(std::nullopt, true));
  EXPECT_FALSE(should_set_without_gpu("0", false));  // the user's choice holds
  const testing::TempDir dir("keldra-dev-dri");
  const fs::path& dri = dir.path();
  EXPECT_FALSE(gpu_render_node_present(dri / "missing"));
  // Plain files stand in for device nodes, since the probe matches names only.
  std::ofstream(dri / "card0") << "";  // a display node alone is no GPU to paint with
  EXPECT_FALSE(gpu_render_node_present(dri));
  std::ofstream(dri / "renderD128") << "";
  EXPECT_TRUE(gpu_render_node_present(dri));
}

}  // namespace
}  // namespace keldra::platform

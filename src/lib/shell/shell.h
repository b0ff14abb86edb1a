#pragma once
// What the program's handlers need of the desktop shell, as small interfaces,
// so the handlers stay plain functions that tests can drive with fakes.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "gameplay/capture/gameplay_state.h"
#include "lib/platform/tray.h"

namespace keldra {

using platform::TrayIconEvent;
using platform::TrayMenuItem;
using platform::TraySettings;

// The shell's own state. Touched only on the event-loop thread.
struct DesktopState {
  std::atomic<bool> close_to_tray{true};
};

// A window's requests; each answers whether it succeeded.
class Window {
 public:
  virtual ~Window() = default;
  virtual bool hide() = 0;
  virtual bool unminimize() = 0;
  virtual bool show() = 0;
  virtual bool set_focus() = 0;
};

struct WindowEvent {
  enum class Kind { CloseRequested, Other } kind = Kind::Other;
  bool close_prevented = false;  // set by the handler to keep the window
};

class AppShell {
 public:
  virtual ~AppShell() = default;
  virtual DesktopState& desktop_state() = 0;
  // The web-view window labelled "main", or null before it exists.
  virtual Window* main_webview_window() = 0;
  // Sends an event to every listener of every window.
  virtual bool emit(std::string_view event, const nlohmann::json& payload) = 0;
  // The shell's clean-up, then the process ends with `code`.
  virtual void exit(int code) = 0;
  // The data folder and game roots, for opening the gameplay store.
  virtual const AppHandle& app_handle() = 0;
  // Starts the tracker thread for a freshly opened store.
  virtual void start_tracker(const GameplayState& state) = 0;
  virtual void manage(GameplayState state) = 0;
  virtual Status build_tray(const TraySettings& settings) = 0;
  // The program's icon at every size it carries, smallest first; empty when there is none.
  virtual std::vector<platform::IconImage> icon_images() = 0;
  // The theme icon name once the icon is installed for the desktop, else empty.
  virtual std::string installed_icon_name() = 0;
  // The process's argument list, the program path included.
  virtual const std::vector<std::string>& args() = 0;
};

}  // namespace keldra

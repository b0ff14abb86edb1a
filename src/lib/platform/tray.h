#pragma once
// The notification-area icon with its menu.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "lib/platform/icon_image.h"

namespace keldra::platform {

struct TrayMenuItem {
  std::string id;
  std::string text;
};

struct TraySettings {
  std::string id;
  std::string tooltip;
  std::string description;       // the tooltip's second line
  std::vector<IconImage> icons;  // the pixmaps offered to the tray host, any sizes; empty for none
  std::string icon_name;         // a theme icon name once the icon is installed, else empty
  std::vector<TrayMenuItem> menu;
  bool menu_on_left_click = false;
};

struct TrayIconEvent {
  enum class Kind { Click, DoubleClick, Enter, Move, Leave } kind = Kind::Click;
  enum class Button { Left, Right, Middle } button = Button::Left;
  enum class State { Up, Down } state = State::Up;
};

struct TrayHandlers {
  std::function<void(const std::string& id)> on_menu;
  std::function<void(const TrayIconEvent&)> on_icon;
};

class Tray {
 public:
  virtual ~Tray() = default;
};

// Publishes the icon and menu (Linux: a StatusNotifierItem with a dbusmenu on
// the session bus, registered with the tray host whenever one appears). No
// session bus or no tray host is not an error: the icon is just not shown.
// Handlers run on the main loop. Call on the main loop thread.
Result<std::unique_ptr<Tray>> create_tray(std::string_view app_id, const TraySettings& settings,
                                          TrayHandlers handlers);

}  // namespace keldra::platform

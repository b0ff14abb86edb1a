#include "lib/shell/setup.h"

#include <algorithm>
#include <iterator>

namespace keldra {
namespace {

// Panel sizes; tray hosts pick the nearest, so larger pictures are only weight.
constexpr int kTraySizes[] = {16, 22, 24, 32, 48, 64};

std::vector<platform::IconImage> tray_icons(std::vector<platform::IconImage> all) {
  std::vector<platform::IconImage> picked;
  for (auto& icon : all)
    if (std::find(std::begin(kTraySizes), std::end(kTraySizes), icon.width) != std::end(kTraySizes))
      picked.push_back(std::move(icon));
  return picked;
}

}  // namespace

Status setup_app(AppShell& app) {
  auto store = open_store(app.app_handle(),
                          [&](const GameplayState& state) { app.start_tracker(state); });
  if (!store) return Error{store.error()};
  app.manage(*store);

  TraySettings tray;
  tray.id = "main-tray";
  tray.tooltip = "Keldra";
  tray.description = "Star Citizen news, reference, trading and your gameplay history";
  tray.icons = tray_icons(app.icon_images());
  tray.icon_name = app.installed_icon_name();
  tray.menu = {{"open", "Open Keldra"}, {"refresh", "Refresh now"}, {"quit", "Quit"}};
  if (auto built = app.build_tray(tray); !built) return built;

  if (started_hidden(app.args())) {
    if (Window* main = app.main_webview_window()) main->hide();
  }
  return {};
}

bool started_hidden(const std::vector<std::string>& args) {
  for (const std::string& arg : args)
    if (arg == "--hidden") return true;
  return false;
}

void show_main_window(AppShell& app) {
  Window* main = app.main_webview_window();
  if (!main) return;
  main->unminimize();
  main->show();
  main->set_focus();
}

void handle_window_event(AppShell& app, Window& window, WindowEvent& event) {
  if (event.kind != WindowEvent::Kind::CloseRequested) return;
  if (app.desktop_state().close_to_tray.load(std::memory_order_relaxed)) {
    event.close_prevented = true;
    window.hide();
  } else {
    app.exit(0);
  }
}

void handle_window_key(AppShell& app, Window& window, WindowKey key) {
  if (key == WindowKey::Quit) {
    handle_tray_menu_event(app, "quit");
    return;
  }
  WindowEvent close{WindowEvent::Kind::CloseRequested};
  handle_window_event(app, window, close);
}

void handle_tray_menu_event(AppShell& app, std::string_view id) {
  if (id == "open") {
    show_main_window(app);
  } else if (id == "refresh") {
    app.emit("tray-refresh", nullptr);
  } else if (id == "quit") {
    app.exit(0);
  }
}

void handle_tray_icon_event(AppShell& app, const TrayIconEvent& event) {
  if (event.kind == TrayIconEvent::Kind::Click && event.button == TrayIconEvent::Button::Left &&
      event.state == TrayIconEvent::State::Up)
    show_main_window(app);
}

void on_notification_activated(AppShell& app, const std::string& view) {
  show_main_window(app);
  app.emit("notification-activated", view.empty() ? nlohmann::json(nullptr) : nlohmann::json{{"view", view}});
}

void on_second_instance(AppShell& app, const std::vector<std::string>&, const std::string&) {
  show_main_window(app);
}

}  // namespace keldra

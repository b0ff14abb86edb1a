#pragma once
// Setup of the running program and its window, tray and second-start handlers.
// All of it runs on the event-loop thread.

#include <string>
#include <vector>

#include "lib/shell/shell.h"

namespace keldra {

// Opens the gameplay store, registers it, builds the tray and hides the main
// window for a hidden start. An error ends the start (exit code 101).
Status setup_app(AppShell& app);

// True when an argument is exactly "--hidden".
bool started_hidden(const std::vector<std::string>& args);

// Unminimizes, shows and focuses the main window; each failure is ignored.
void show_main_window(AppShell& app);

// A close request hides the window while close_to_tray is set, else ends the
// program with 0. Other events are ignored.
void handle_window_event(AppShell& app, Window& window, WindowEvent& event);

// The main window's own keys, as a desktop program has them.
enum class WindowKey {
  Quit,   // Ctrl+Q: as the tray's "Quit"
  Close,  // Ctrl+W: as the window's close button (to the tray while close_to_tray is set)
};
void handle_window_key(AppShell& app, Window& window, WindowKey key);

// "open" shows the window, "refresh" emits "tray-refresh", "quit" exits 0.
void handle_tray_menu_event(AppShell& app, std::string_view id);

// A released left click shows the main window; every other event is ignored.
void handle_tray_icon_event(AppShell& app, const TrayIconEvent& event);

// A click on a notification: shows the main window and tells the page which
// view the notification was about (event "notification-activated", payload
// {view}, or null when it names none).
void on_notification_activated(AppShell& app, const std::string& view);

// A second start shows the main window; its arguments change nothing.
void on_second_instance(AppShell& app, const std::vector<std::string>& args,
                        const std::string& cwd);

}  // namespace keldra

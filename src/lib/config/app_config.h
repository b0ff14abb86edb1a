#pragma once
// What the program is, as compiled in from config/app.json: identity, package
// information, the windows, the bundle icons and the updater settings.

#include <optional>
#include <string>
#include <vector>

namespace keldra::config {

struct PackageInfo {
  std::string name;
  std::string version;
  std::string authors;
  std::string description;
  std::string machine_name;  // the package's file-system name, "keldra"
};

// Build settings: used when the program is built, not at run time.
struct BuildSettings {
  std::string frontend_dist;  // the built page's folder, relative to config/
  std::string dev_url;        // the development server development builds load
};

// One window of the shell's window configuration. Fields left out of
// app.json keep these defaults; optional ones left out are "not set".
struct WindowConfig {
  std::string label;
  bool create = true;
  std::string url = "index.html";
  std::string title;
  int width = 800;
  int height = 600;
  std::optional<int> min_width, min_height, max_width, max_height, x, y;
  bool center = false;
  bool visible = true;
  bool focus = true;
  bool focusable = true;
  bool decorations = true;
  bool shadow = true;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool fullscreen = false;
  bool maximized = false;
  bool transparent = false;
  bool always_on_top = false;
  bool always_on_bottom = false;
  bool skip_taskbar = false;
  bool visible_on_all_workspaces = false;
  bool content_protected = false;
  bool drag_drop_enabled = true;
  bool zoom_hotkeys_enabled = false;
  bool incognito = false;
  bool use_https_scheme = false;  // must never change: the page's storage belongs to its origin
  bool javascript_disabled = false;
  bool browser_extensions_enabled = false;
  bool general_autofill_enabled = true;
};

struct UpdaterConfig {
  std::vector<std::string> endpoints;  // the release feed, one https address of "latest.json"
  std::string pubkey;                  // Base64 of a minisign public-key file (152 characters)
  std::string windows_install_mode;    // "passive"; no meaning on Linux
};

struct AppConfig {
  std::string product_name;  // also the window title, tray tooltip and page title
  std::string version;       // what the app-version operation answers
  std::string identifier;    // reverse-domain application id
  PackageInfo package;
  BuildSettings build;
  std::vector<WindowConfig> windows;
  std::vector<std::string> bundle_icons;  // packaging inputs, paths relative to the repository
  UpdaterConfig updater;
  // Hosts whose https pages the page may frame: services.json's video hosts.
  std::vector<std::string> frame_hosts;
  // The page's text font families in its style sheet's order (fonts.json).
  std::vector<std::string> page_fonts;
  // The page's own background, "#rrggbb" (page_background.json): the window
  // and the web view paint it until the page does.
  std::string page_background;
  // The page's Content-Security-Policy: app.json's, else the strict one made
  // from services.json.
  std::optional<std::string> csp;
};

}  // namespace keldra::config

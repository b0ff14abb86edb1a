#pragma once
// The desktop shell on GTK 3 + WebKitGTK: the window "main" with its web view
// serving the embedded page, the tray, the single-instance listener and the
// program's exit. Everything here runs on the main (event-loop) thread.

#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "lib/app/plugins.h"
#include "lib/net/http_client.h"
#include "lib/config/context.h"
#include "lib/platform/single_instance.h"
#include "lib/platform/tray.h"
#include "lib/shell/dispatcher.h"
#include "lib/shell/shell.h"

namespace keldra {

// The running application as the tracker thread and open_store see it.
class LinuxAppHandle : public AppHandle {
 public:
  explicit LinuxAppHandle(std::string app_id) : app_id_(std::move(app_id)) {}
  Result<std::filesystem::path> data_folder() const override;
  std::vector<std::filesystem::path> game_install_roots(FolderWatch& watch) const override;
  // Marshalled to the main loop, then sent into the page.
  void emit(const std::string& event, const std::string& payload_json) const override;

 private:
  std::string app_id_;
};

// The page's font rule (the families the web engine would really use, out of
// `fonts`), asked of the font system on a thread of its own. The page's load
// waits for it, so it is asked first, while the context and GTK are made.
std::future<std::string> ask_page_font_rule(std::vector<std::string> fonts);

class GtkShell : public AppShell {
 public:
  GtkShell(config::ApplicationContext context, std::vector<std::string> args,
           std::unique_ptr<platform::InstanceLock> lock, std::future<std::string> page_font_rule);
  ~GtkShell() override;

  // Creates the configured window "main" (visible, loading the page).
  Status create_main_window();
  // The one shell of the process, for callbacks that arrive without one.
  static GtkShell* current();

  DesktopState& desktop_state() override { return state_; }
  Window* main_webview_window() override;
  bool emit(std::string_view event, const nlohmann::json& payload) override;
  [[noreturn]] void exit(int code) override;
  const AppHandle& app_handle() override { return handle_; }
  void start_tracker(const GameplayState& state) override;
  void manage(GameplayState state) override { gameplay_ = std::move(state); }
  Status build_tray(const TraySettings& settings) override;
  std::vector<platform::IconImage> icon_images() override;
  std::string installed_icon_name() override;
  const std::vector<std::string>& args() override { return args_; }

  const std::optional<GameplayState>& gameplay() const { return gameplay_; }
  // Hands an outside address the main frame was about to load to the opener.
  void open_outside(const std::string& uri);
  const std::vector<std::string>& frame_hosts() const { return context_.config.frame_hosts; }
  WebKitWebView* web_view() const { return view_; }

 private:
  class MainWindow;
  void listen_for_second_starts();
  bool automation_requested() const;
  // The web view of window "main": the page, its storage, its bridge.
  Result<WebKitWebView*> create_web_view(const config::WindowConfig& window);
  static PostToLoop post_to_loop();
  static net::HttpOptions http_options();
  // Destroys the window (flushing web storage) and frees the single-instance
  // lock: before an exit or a restart.
  void tear_down();
  // The window's icon list (every size), the tray's and notifications' sender icon.
  void set_window_icons(GtkWindow* window);
  WebKitUserContentManager* content_manager();
  // The page's text fonts narrowed to what this machine has, as a style rule.
  void add_page_font_rule();
  static gboolean on_script_message(WebKitUserContentManager*, JSCValue* value,
                                    WebKitScriptMessageReply* reply, gpointer self_ptr);
  // A message of the page: checked, then sent to a plugin or a command.
  void on_page_message(const std::string& message_json, Responder respond);

  config::ApplicationContext context_;
  std::vector<std::string> args_;
  std::unique_ptr<platform::InstanceLock> lock_;
  LinuxAppHandle handle_;
  DesktopState state_;
  std::optional<GameplayState> gameplay_;
  std::unique_ptr<platform::Tray> tray_;
  std::unique_ptr<MainWindow> main_;
  std::optional<std::vector<platform::IconImage>> icons_;  // decoded on first use
  WebKitWebView* view_ = nullptr;
  std::string token_;
  std::future<std::string> page_font_rule_;  // asked off the main thread while the shell starts
  std::unique_ptr<JobPool> jobs_;
  std::unique_ptr<PluginHost> plugins_;
};

}  // namespace keldra

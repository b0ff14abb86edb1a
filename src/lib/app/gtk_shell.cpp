/*
 * Runs the program's GTK side. GtkShell builds the main window around the web view, wires up the
 * plugin host and network plugins, listens on the instance lock for second starts, and keeps the
 * tray and icons. Work from elsewhere reaches the main loop through idle callbacks (post_to_loop,
 * LinuxAppHandle::emit), which find the live shell through g_shell: set in the constructor,
 * cleared in the destructor. tear_down destroys the window and spins the loop briefly before
 * releasing the lock, and exit then leaves through _exit.
 */
#include "lib/app/gtk_shell.h"

#include <glib-unix.h>
#include <unistd.h>

#include <cstdio>

#include "gameplay/capture/tracker.h"
#include "lib/app/app_icons.h"
#include "lib/app/bridge.h"
#include "lib/app/net_plugins.h"
#include "lib/platform/data_folder.h"
#include "lib/platform/font_families.h"
#include "lib/platform/install_roots.h"
#include "lib/platform/notifications.h"
#include "lib/shell/setup.h"

namespace keldra {
namespace {

namespace fs = std::filesystem;

// The live shell, read by idle callbacks that may run when none exists; null outside a shell's
// lifetime.
GtkShell* g_shell = nullptr;

// GTK's grey and the engine's white would show before the page's first paint:
// both paint the page's own background instead.
void paint_page_background(GtkWidget* window, WebKitWebView* view, const std::string& colour) {
  GdkRGBA rgba;
  // A colour GDK cannot parse leaves both backgrounds at their defaults.
  if (!gdk_rgba_parse(&rgba, colour.c_str())) return;
  webkit_web_view_set_background_color(view, &rgba);
  GtkCssProvider* css = gtk_css_provider_new();
  const std::string rule = "window { background-color: " + colour + "; }";
  gtk_css_provider_load_from_data(css, rule.c_str(), -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(window), GTK_STYLE_PROVIDER(css),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  // The style context keeps its own reference to the provider, so this one can be dropped.
  g_object_unref(css);
}

// Ctrl+Q and Ctrl+W, also on a layout whose letters are not Latin: then the
// key's letter in the first layout counts, as GTK's own shortcuts do.
std::optional<WindowKey> window_key(const GdkEventKey& key) {
  // Control must be the only default modifier held, so Ctrl+Shift+Q does not count.
  if ((key.state & gtk_accelerator_get_default_mod_mask()) != GDK_CONTROL_MASK) return std::nullopt;
  guint first_layout = 0;
  // Translating the hardware keycode in group 0 with no modifiers gives the key's symbol in the
  // first layout.
  gdk_keymap_translate_keyboard_state(gdk_keymap_get_for_display(gdk_display_get_default()),
                                      key.hardware_keycode, GdkModifierType(0), 0, &first_layout, nullptr,
                                      nullptr, nullptr);
  // The event's own keyval is tried first, then the first layout's. Both are lowered so that an
  // upper-case keyval still matches.
  for (guint keyval : {gdk_keyval_to_lower(key.keyval), gdk_keyval_to_lower(first_layout)}) {
    if (keyval == GDK_KEY_q) return WindowKey::Quit;
    if (keyval == GDK_KEY_w) return WindowKey::Close;
  }
  return std::nullopt;
}

}  // namespace

Result<fs::path> LinuxAppHandle::data_folder() const {
  auto folder = platform::data_folder(app_id_);
  if (!folder) return folder;
  // History and web storage are this user's alone.
  if (Status made = platform::make_private_folder(*folder); !made) return Error{made.error()};
  return folder;
}

std::vector<fs::path> LinuxAppHandle::game_install_roots(FolderWatch& watch) const {
  return platform::game_install_roots(watch);
}

void LinuxAppHandle::emit(const std::string& event, const std::string& payload_json) const {
  struct Pending {
    std::string event, payload;
  };
  // The event is copied to the heap for the idle source. The destroy notify frees it whether or
  // not the callback ran.
  auto* pending = new Pending{event, payload_json};
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer p) -> gboolean {
        auto* e = static_cast<Pending*>(p);
        // If no shell exists when the callback runs, the event is dropped; a payload that is not
        // JSON becomes a discarded value.
        if (GtkShell* shell = GtkShell::current())
          shell->emit(e->event, nlohmann::json::parse(e->payload, nullptr, false));
        return G_SOURCE_REMOVE;
      },
      pending, [](gpointer p) { delete static_cast<Pending*>(p); });
}

// Wraps the GTK window without owning it. Every operation reports success unconditionally.
class GtkShell::MainWindow : public Window {
 public:
  explicit MainWindow(GtkWindow* window) : window_(window) {}
  bool hide() override {
    gtk_widget_hide(GTK_WIDGET(window_));
    return true;
  }
  bool unminimize() override {
    gtk_window_deiconify(window_);
    return true;
  }
  bool show() override {
    gtk_widget_show(GTK_WIDGET(window_));
    return true;
  }
  bool set_focus() override {
    gtk_window_present_with_time(window_, GDK_CURRENT_TIME);
    return true;
  }
  GtkWindow* gtk() const { return window_; }

 private:
  GtkWindow* window_;
};

// Font probing runs on its own thread. The future yields an empty string when none of the fonts is
// usable.
std::future<std::string> ask_page_font_rule(std::vector<std::string> fonts) {
  return std::async(std::launch::async, [fonts = std::move(fonts)] {
    const std::string list = platform::css_font_family_list(platform::usable_font_families(fonts));
    return list.empty() ? std::string() : ":root { --page-fonts: " + list + "; }";
  });
}

GtkShell::GtkShell(config::ApplicationContext context, std::vector<std::string> args,
                   std::unique_ptr<platform::InstanceLock> lock, std::future<std::string> page_font_rule)
    : context_(std::move(context)),
      args_(std::move(args)),
      lock_(std::move(lock)),
      handle_(context_.config.identifier),
      page_font_rule_(std::move(page_font_rule)) {
  // g_shell is set first, so callbacks created below can find the shell.
  g_shell = this;
  token_ = new_bridge_token();
  // Four workers, whose completions are posted back to the main loop.
  jobs_ = std::make_unique<JobPool>(4, post_to_loop());
  const std::string program = resolve_program_path();
#ifdef KELDRA_AUTOMATION
  // Test builds only: releases signed with a key made by the test.
  if (const char* key = std::getenv("KELDRA_TEST_UPDATER_PUBKEY")) context_.config.updater.pubkey = key;
  // Test builds only: a loopback "host:port" the page may frame, as a video host.
  if (const char* frame = std::getenv("KELDRA_TEST_FRAME_HOST"); frame && *frame) {
    context_.config.frame_hosts.push_back(frame);
    if (context_.config.csp) {
      const std::size_t at = context_.config.csp->find("frame-src");
      // at + 9 is just past "frame-src", which is 9 characters long, so the test host becomes the
      // first source of that directive.
      if (at != std::string::npos) context_.config.csp->insert(at + 9, std::string(" https://") + frame);
    }
  }
#endif
  plugins_ = std::make_unique<PluginHost>(PluginEnvironment{
      context_, program, [this](const std::string& view) { on_notification_activated(*this, view); }});
  add_net_plugins(*plugins_, NetPluginEnvironment{
      context_, program, args_, http_options(), post_to_loop(), *jobs_,
      [this](const std::string& event, const std::string& payload) {
        // Payload text that is not JSON becomes a discarded value instead of throwing.
        emit(event, nlohmann::json::parse(payload, nullptr, false));
      },
      [this] { tear_down(); }});
  listen_for_second_starts();
}

GtkShell::~GtkShell() { g_shell = nullptr; }

PostToLoop GtkShell::post_to_loop() {
  return [](std::function<void()> fn) {
    // The function moves to the heap. The idle source runs it once on the main loop and deletes it
    // through the destroy notify.
    auto* held = new std::function<void()>(std::move(fn));
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer p) -> gboolean {
          (*static_cast<std::function<void()>*>(p))();
          return G_SOURCE_REMOVE;
        },
        held, [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
  };
}

net::HttpOptions GtkShell::http_options() {
  net::HttpOptions options;
#ifdef KELDRA_AUTOMATION
  // Test builds only: trust a test CA and send chosen hosts to loopback fakes.
  if (const char* ca = std::getenv("KELDRA_TEST_CA")) options.ca_file = ca;
  if (const char* connect = std::getenv("KELDRA_TEST_CONNECT_TO")) {
    std::string list = connect;
    for (std::size_t start = 0; start < list.size();) {
      // find gives npos for the last item, which is clamped to the list's size. Empty items are
      // skipped, so "a,,b" yields a and b.
      const std::size_t end = std::min(list.find(',', start), list.size());
      if (end > start) options.connect_to.push_back(list.substr(start, end - start));
      start = end + 1;
    }
  }
#endif
  return options;
}

GtkShell* GtkShell::current() { return g_shell; }

void GtkShell::listen_for_second_starts() {
  // Without a lock or a listening socket, second starts are never noticed.
  if (!lock_ || lock_->listen_fd() < 0) return;
  g_unix_fd_add(
      lock_->listen_fd(), G_IO_IN,
      [](gint, GIOCondition, gpointer self_ptr) -> gboolean {
        auto* self = static_cast<GtkShell*>(self_ptr);
        // Accepts one handoff, waiting up to a second, and passes on its arguments and working
        // folder. The source stays installed whether or not a handoff arrived.
        if (auto h = self->lock_->accept_one(std::chrono::milliseconds(1000)))
          on_second_instance(*self, h->args, h->cwd);
        return G_SOURCE_CONTINUE;
      },
      this);
}

Status GtkShell::create_main_window() {
  const config::WindowConfig* wc = config::find_window(context_.config, "main");
  if (!wc) return Error{"the configuration has no window \"main\""};

  auto view = create_web_view(*wc);
  if (!view) return Error{view.error()};
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  paint_page_background(window, view_, context_.config.page_background);
  // The page's load starts the web engine's process: first, so the window's
  // own set-up runs while that process starts.
  add_page_font_rule();
  webkit_web_view_load_uri(view_, (std::string(kPageOrigin) + wc->url).c_str());
  GtkWindow* w = GTK_WINDOW(window);
  gtk_window_set_title(w, wc->title.c_str());
  gtk_window_set_default_size(w, wc->width, wc->height);
  // A minimum size is set only when both dimensions are configured.
  if (wc->min_width && wc->min_height) {
    GdkGeometry hints{};
    hints.min_width = *wc->min_width;
    hints.min_height = *wc->min_height;
    gtk_window_set_geometry_hints(w, nullptr, &hints, GDK_HINT_MIN_SIZE);
  }
  gtk_window_set_resizable(w, wc->resizable);
  gtk_window_set_decorated(w, wc->decorations);
  gtk_window_set_position(w, wc->center ? GTK_WIN_POS_CENTER : GTK_WIN_POS_NONE);
  gtk_window_set_keep_above(w, wc->always_on_top);
  gtk_window_set_skip_taskbar_hint(w, wc->skip_taskbar);
  set_window_icons(w);
  g_signal_connect(window, "delete-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer self_ptr) -> gboolean {
                     auto* self = static_cast<GtkShell*>(self_ptr);
                     WindowEvent event{WindowEvent::Kind::CloseRequested};
                     handle_window_event(*self, *self->main_, event);
                     // TRUE stops GTK from destroying the window, so a handler that sets
                     // close_prevented keeps it alive.
                     return event.close_prevented;
                   }),
                   this);
  // on the window, so the page can't keep them: they end or hide it as a
  // desktop program's own keys do
  g_signal_connect(window, "key-press-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEventKey* key, gpointer self_ptr) -> gboolean {
                     auto* self = static_cast<GtkShell*>(self_ptr);
                     const std::optional<WindowKey> action = window_key(*key);
                     // Other keys, and any key before main_ exists, go on to the web view.
                     if (!action || !self->main_) return FALSE;
                     handle_window_key(*self, *self->main_, *action);
                     return TRUE;
                   }),
                   this);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view_));
  main_ = std::make_unique<MainWindow>(w);
  if (wc->visible) gtk_widget_show_all(window);
  return {};
}

Window* GtkShell::main_webview_window() { return main_.get(); }

void GtkShell::exit(int code) {
  tear_down();
  // _exit skips stdio's flushing, so buffered output is written here.
  std::fflush(nullptr);
  // No static destructors: the tracker thread may still be running.
  _exit(code);
}

void GtkShell::tear_down() {
  // The web view first, so its processes write web storage out.
  if (main_) {
    // Destroying the window also destroys the view inside it, hence view_ is cleared.
    gtk_widget_destroy(GTK_WIDGET(main_->gtk()));
    view_ = nullptr;
    main_.reset();
    // The loop then runs for up to 300 ms (the clock counts microseconds), sleeping 10 ms whenever
    // nothing is pending.
    const gint64 until = g_get_monotonic_time() + 300 * 1000;
    while (g_get_monotonic_time() < until) {
      if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(10 * 1000);
    }
  }
  if (lock_) lock_->release();
}

// The aliasing constructor with an empty owner yields a pointer to handle_ that never deletes it.
void GtkShell::start_tracker(const GameplayState& state) {
  // The shell and its handle live until the process ends: share without owning.
  start_tracker_thread(std::shared_ptr<const AppHandle>(std::shared_ptr<void>(), &handle_), state);
}

Status GtkShell::build_tray(const TraySettings& settings) {
  platform::TrayHandlers handlers{
      [this](const std::string& id) { handle_tray_menu_event(*this, id); },
      [this](const TrayIconEvent& event) { handle_tray_icon_event(*this, event); }};
  auto tray = platform::create_tray(context_.config.identifier, settings, std::move(handlers));
  if (!tray) return Error{tray.error()};
  tray_ = std::move(*tray);
  return {};
}

std::vector<platform::IconImage> GtkShell::icon_images() {
  // Decoded once and cached; each call returns a copy of the cached list.
  if (!icons_) {
    icons_ = decode_app_icons();
    if (icons_->empty()) {
      const auto& icon = context_.default_window_icon;
      // The fallback icon is used only when its buffer holds exactly width*height*4 bytes; for
      // example, 32×32 needs 4096.
      if (icon.width > 0 && icon.rgba.size() == static_cast<std::size_t>(icon.width * icon.height * 4))
        icons_->push_back({icon.width, icon.height, {icon.rgba.begin(), icon.rgba.end()}});
    }
  }
  return *icons_;
}

std::string GtkShell::installed_icon_name() {
  const std::string& id = context_.config.identifier;
  // Empty when the icon theme has no icon under the identifier.
  return gtk_icon_theme_has_icon(gtk_icon_theme_get_default(), id.c_str()) ? id : std::string();
}

void GtkShell::set_window_icons(GtkWindow* window) {
  const std::vector<platform::IconImage> icons = icon_images();
  GList* list = nullptr;
  for (const auto& icon : icons) {
    GBytes* bytes = g_bytes_new(icon.rgba.data(), icon.rgba.size());
    // Each pixbuf reads the packed RGBA with alpha and a rowstride of width*4, matching to_image's
    // layout.
    list = g_list_append(list, gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, icon.width,
                                                         icon.height, icon.width * 4));
    g_bytes_unref(bytes);
  }
  gtk_window_set_icon_list(window, list);
  // The window holds its own references to the pixbufs, so the list and its references are freed
  // here.
  g_list_free_full(list, g_object_unref);

  // Notifications show the product name and its icon: the installed theme
  // icon when there is one, else the 64 px picture itself.
  platform::NotificationSender sender{context_.config.product_name, context_.config.identifier,
                                      installed_icon_name(), {}};
  // The pictures run smallest first, so the last one no wider than 64 px wins.
  for (const auto& icon : icons)
    if (icon.width <= 64) sender.image = icon;
  platform::configure_notification_sender(std::move(sender));
}

}  // namespace keldra

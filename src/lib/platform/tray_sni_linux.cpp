/*
 * Publishes a tray icon on Linux as a StatusNotifierItem object on the session bus, with a
 * dbusmenu menu. SniTray::start connects to the bus and registers the object described by
 * kIntrospection, routing property reads to on_property and calls to on_method. It then builds the
 * menu, owns a per-process bus name, and watches the watcher's name so that on_watcher registers
 * the item each time a tray host appears. Properties are answered from settings_ whenever asked,
 * and host calls and menu activations become TrayHandlers calls. The destructor releases whatever
 * start acquired.
 */
#include "lib/platform/tray.h"

#include <unistd.h>

#include <gio/gio.h>
#include <libdbusmenu-glib/dbusmenu-glib.h>

namespace keldra::platform {
namespace {

// The Menu property hands kMenuPath to hosts, so it must match the path the dbusmenu server is
// created on.
constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kMenuPath = "/MenuBar";
constexpr const char* kWatcher = "org.kde.StatusNotifierWatcher";

// Only the first interface is registered, and each property name here must match a string tested
// in on_property.
constexpr const char* kIntrospection = R"xml(
<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
</node>)xml";

class SniTray : public Tray {
 public:
  SniTray(std::string app_id, TraySettings settings, TrayHandlers handlers)
      : app_id_(std::move(app_id)), settings_(std::move(settings)), handlers_(std::move(handlers)) {}

  // The name watch and name ownership are released before the object registration and connection
  // they depend on. Handles left zero or null by an early return from start are skipped.
  ~SniTray() override {
    if (watch_) g_bus_unwatch_name(watch_);
    if (owner_) g_bus_unown_name(owner_);
    if (bus_ && object_) g_dbus_connection_unregister_object(bus_, object_);
    if (menu_) g_object_unref(menu_);
    if (info_) g_dbus_node_info_unref(info_);
    if (bus_) g_object_unref(bus_);
  }

  // False only for a real fault; no session bus just leaves the tray unshown.
  Status start() {
    GError* error = nullptr;
    bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    // A missing session bus returns success with nothing registered, so the tray simply does not
    // appear.
    if (!bus_) {
      g_clear_error(&error);
      return {};
    }
    info_ = g_dbus_node_info_new_for_xml(kIntrospection, &error);
    if (!info_) return fail(error);
    // No set-property handler is given, matching the read-only properties in the introspection.
    static const GDBusInterfaceVTable vtable{&SniTray::on_method, &SniTray::on_property, nullptr, {}};
    // `this` is the user data every callback casts back to SniTray. The object lives behind a
    // unique_ptr, so it keeps its address for as long as it is registered.
    object_ = g_dbus_connection_register_object(bus_, kItemPath, info_->interfaces[0], &vtable, this,
                                                nullptr, &error);
    if (!object_) return fail(error);
    build_menu();
    // For example, process 4321 asks for "org.kde.StatusNotifierItem-4321-1"; the pid keeps two
    // running instances from asking for the same name.
    name_ = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-1";
    owner_ = g_bus_own_name_on_connection(bus_, name_.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE, nullptr,
                                          nullptr, nullptr, nullptr);
    // Register now and again whenever a tray host (re)appears.
    watch_ = g_bus_watch_name_on_connection(bus_, kWatcher, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                            &SniTray::on_watcher, nullptr, this, nullptr);
    return {};
  }

 private:
  // Falls back to a fixed text when no GError was filled in, and clears the GError after copying
  // its message.
  static Status fail(GError* error) {
    Error e{error ? error->message : "tray setup failed"};
    g_clear_error(&error);
    return e;
  }

  void build_menu() {
    menu_ = dbusmenu_server_new(kMenuPath);
    DbusmenuMenuitem* root = dbusmenu_menuitem_new();
    // The id is duplicated into the entry's own data and freed with g_free when the entry goes
    // away, so it does not depend on settings_.
    for (const TrayMenuItem& item : settings_.menu) {
      DbusmenuMenuitem* entry = dbusmenu_menuitem_new();
      dbusmenu_menuitem_property_set(entry, DBUSMENU_MENUITEM_PROP_LABEL, item.text.c_str());
      dbusmenu_menuitem_property_set_bool(entry, DBUSMENU_MENUITEM_PROP_ENABLED, TRUE);
      g_object_set_data_full(G_OBJECT(entry), "keldra-id", g_strdup(item.id.c_str()), g_free);
      // Each entry's activation goes to on_item with this tray as user data.
      g_signal_connect(entry, DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED, G_CALLBACK(&SniTray::on_item),
                       this);
      dbusmenu_menuitem_child_append(root, entry);
      g_object_unref(entry);
    }
    dbusmenu_server_set_root(menu_, root);
    g_object_unref(root);
  }

  GVariant* pixmaps() const {
    GVariantBuilder list;
    g_variant_builder_init(&list, G_VARIANT_TYPE("a(iiay)"));
    // An image is skipped when its width is not positive or its byte count is not width × height ×
    // 4; a 16 × 16 image needs exactly 1024 bytes.
    for (const IconImage& icon : settings_.icons) {
      if (icon.width <= 0 || icon.rgba.size() != static_cast<std::size_t>(icon.width * icon.height * 4))
        continue;
      // the protocol wants ARGB32 in network byte order
      std::vector<std::uint8_t> argb(icon.rgba.size());
      // Each RGBA pixel is rotated so alpha comes first: (10, 20, 30, 255) becomes (255, 10, 20,
      // 30).
      for (std::size_t i = 0; i < argb.size(); i += 4) {
        argb[i] = icon.rgba[i + 3];
        argb[i + 1] = icon.rgba[i];
        argb[i + 2] = icon.rgba[i + 1];
        argb[i + 3] = icon.rgba[i + 2];
      }
      GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1);
      g_variant_builder_add(&list, "(ii@ay)", icon.width, icon.height, bytes);
    }
    // With no usable images this is an empty array, never null.
    return g_variant_builder_end(&list);
  }

  static GVariant* empty_pixmaps() { return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0); }

  // Every property name gets a value: any name not matched below falls to the empty-string answer
  // at the end.
  static GVariant* on_property(GDBusConnection*, const char*, const char*, const char*,
                               const char* name, GError**, gpointer self_ptr) {
    auto* self = static_cast<SniTray*>(self_ptr);
    const std::string p = name;
    if (p == "Category") return g_variant_new_string("ApplicationStatus");
    if (p == "Id") return g_variant_new_string(self->app_id_.c_str());
    if (p == "Title") return g_variant_new_string(self->settings_.tooltip.c_str());
    if (p == "Status") return g_variant_new_string("Active");
    if (p == "WindowId") return g_variant_new_int32(0);
    if (p == "IconPixmap") return self->pixmaps();
    if (p == "IconName") return g_variant_new_string(self->settings_.icon_name.c_str());
    if (p == "OverlayIconPixmap" || p == "AttentionIconPixmap") return empty_pixmaps();
    // The tooltip's icon is the theme name with no pixmaps; its title is settings_.tooltip and its
    // body is settings_.description.
    if (p == "ToolTip")
      return g_variant_new("(s@a(iiay)ss)", self->settings_.icon_name.c_str(), empty_pixmaps(),
                           self->settings_.tooltip.c_str(), self->settings_.description.c_str());
    if (p == "ItemIsMenu") return g_variant_new_boolean(FALSE);
    if (p == "Menu") return g_variant_new_object_path(kMenuPath);
    return g_variant_new_string("");  // the remaining icon and movie names
  }

  static void on_method(GDBusConnection*, const char*, const char*, const char*, const char* method,
                        GVariant*, GDBusMethodInvocation* invocation, gpointer self_ptr) {
    auto* self = static_cast<SniTray*>(self_ptr);
    // The empty reply is sent before the method is examined, so ContextMenu and Scroll, which are
    // dropped, still get answered.
    g_dbus_method_invocation_return_value(invocation, nullptr);
    const std::string m = method;
    // The event keeps its defaults apart from the button: kind Click, state Up.
    TrayIconEvent event;
    if (m == "Activate") {
      event.button = TrayIconEvent::Button::Left;
    } else if (m == "SecondaryActivate") {
      // SecondaryActivate is reported as a middle-button click.
      event.button = TrayIconEvent::Button::Middle;
    } else {
      return;  // the host shows the exported menu itself; scrolling means nothing here
    }
    if (self->handlers_.on_icon) self->handlers_.on_icon(event);
  }

  static void on_item(DbusmenuMenuitem* item, guint, gpointer self_ptr) {
    auto* self = static_cast<SniTray*>(self_ptr);
    // The id is the copy stored in build_menu; an entry without one, or no on_menu handler, is
    // ignored.
    const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), "keldra-id"));
    if (id && self->handlers_.on_menu) self->handlers_.on_menu(id);
  }

  // Called each time the watcher name gains an owner. The registration call sends no reply
  // callback, so a failed registration goes unnoticed.
  static void on_watcher(GDBusConnection* bus, const char*, const char*, gpointer self_ptr) {
    auto* self = static_cast<SniTray*>(self_ptr);
    g_dbus_connection_call(bus, kWatcher, "/StatusNotifierWatcher", kWatcher,
                           "RegisterStatusNotifierItem", g_variant_new("(s)", self->name_.c_str()),
                           nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
  }

  std::string app_id_;
  TraySettings settings_;
  TrayHandlers handlers_;
  // These handles stay null or zero until start acquires them, which is what the destructor
  // checks.
  GDBusConnection* bus_ = nullptr;
  GDBusNodeInfo* info_ = nullptr;
  guint object_ = 0;
  guint owner_ = 0;
  guint watch_ = 0;
  DbusmenuServer* menu_ = nullptr;
  // Set in start before the name is owned and the watch begins, and read by on_watcher.
  std::string name_;
};

}  // namespace

Result<std::unique_ptr<Tray>> create_tray(std::string_view app_id, const TraySettings& settings,
                                          TrayHandlers handlers) {
  // The settings are copied into the tray, so later changes to the caller's settings are not seen.
  auto tray = std::make_unique<SniTray>(std::string(app_id), settings, std::move(handlers));
  // start fails only when the introspection or the object registration fails; the half-built tray
  // is then destroyed as `tray` goes out of scope.
  if (auto started = tray->start(); !started) return Error{started.error()};
  return std::unique_ptr<Tray>(std::move(tray));
}

}  // namespace keldra::platform

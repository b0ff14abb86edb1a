// Test helper for the desktop acceptance script:
//   shell_probe watch FILE        a fake tray host (StatusNotifierWatcher) that
//                                 appends each registered item's bus name to FILE
//   shell_probe windows TITLE     one JSON line per top-level window titled TITLE
//   shell_probe close TITLE       asks each such window to close, as a window
//                                 manager's close button does
//   shell_probe tray-icons NAME   the sizes of the IconPixmap and the IconName
//                                 of the tray item at bus name NAME, as JSON
//   shell_probe notifications FILE
//                                 a fake notification server that appends one
//                                 JSON line per notification (id, title as
//                                 summary, body, actions) to FILE; its extra
//                                 method Invoke(id, action) clicks one, as a
//                                 user does
//   shell_probe key TITLE KEYS    focuses the window titled TITLE and types
//                                 KEYS ("ctrl+q", "Escape") as a keyboard does
//   shell_probe click TITLE X Y BUTTON
//                                 moves the pointer to X,Y of that window and
//                                 clicks BUTTON (3: the right one)
//   shell_probe popups            the number of mapped pop-up windows (menus)
//   shell_probe first-frames TITLE FOLDER
//                                 watches for a window titled TITLE to be
//                                 mapped and grabs every frame it shows until
//                                 one is painted (many colours); prints one
//                                 JSON line: each frame's share of light
//                                 pixels. Light frames and the painted one are
//                                 left in FOLDER as PPM pictures. Prints
//                                 "ready" first, once it is watching.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gio/gio.h>

namespace {

constexpr const char* kWatcherXml = R"xml(
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
  </interface>
</node>)xml";

std::string g_out;

void on_method(GDBusConnection*, const char* sender, const char*, const char*, const char* method,
               GVariant* params, GDBusMethodInvocation* invocation, gpointer) {
  if (std::strcmp(method, "RegisterStatusNotifierItem") == 0) {
    const char* service = nullptr;
    g_variant_get(params, "(&s)", &service);
    std::ofstream(g_out, std::ios::app) << (service[0] == '/' ? sender : service) << "\n";
  }
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

GVariant* on_property(GDBusConnection*, const char*, const char*, const char*, const char* name,
                      GError**, gpointer) {
  if (std::strcmp(name, "IsStatusNotifierHostRegistered") == 0) return g_variant_new_boolean(TRUE);
  if (std::strcmp(name, "ProtocolVersion") == 0) return g_variant_new_int32(0);
  return g_variant_new_strv(nullptr, 0);
}

int watch(const char* out) {
  g_out = out;
  GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kWatcherXml, nullptr);
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return 2;
  static const GDBusInterfaceVTable vtable{on_method, on_property, nullptr, {}};
  g_dbus_connection_register_object(bus, "/StatusNotifierWatcher", info->interfaces[0], &vtable,
                                    nullptr, nullptr, nullptr);
  g_bus_own_name_on_connection(bus, "org.kde.StatusNotifierWatcher", G_BUS_NAME_OWNER_FLAGS_NONE,
                               nullptr, nullptr, nullptr, nullptr);
  g_main_loop_run(g_main_loop_new(nullptr, FALSE));
  return 0;
}

int tray_icons(const char* name) {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return 2;
  auto get = [&](const char* property) -> GVariant* {
    GVariant* reply = g_dbus_connection_call_sync(
        bus, name, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", "org.kde.StatusNotifierItem", property), G_VARIANT_TYPE("(v)"),
        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    if (!reply) return nullptr;
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    g_variant_unref(reply);
    return value;
  };
  GVariant* pixmaps = get("IconPixmap");
  GVariant* icon_name = get("IconName");
  if (!pixmaps || !icon_name) return 3;
  std::string sizes;
  GVariantIter iter;
  g_variant_iter_init(&iter, pixmaps);
  gint32 w, h;
  GVariant* bytes = nullptr;
  bool whole = true;
  while (g_variant_iter_next(&iter, "(ii@ay)", &w, &h, &bytes)) {
    whole = whole && g_variant_get_size(bytes) == static_cast<gsize>(w) * h * 4;
    g_variant_unref(bytes);
    if (!sizes.empty()) sizes += ",";
    sizes += "\"" + std::to_string(w) + "x" + std::to_string(h) + "\"";
  }
  std::printf("{\"pixmaps\":[%s],\"complete\":%s,\"iconName\":\"%s\"}\n", sizes.c_str(),
              whole ? "true" : "false", g_variant_get_string(icon_name, nullptr));
  return 0;
}

constexpr const char* kNotificationsXml = R"xml(
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="Invoke"><arg type="u" direction="in"/><arg type="s" direction="in"/></method>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/>
    </method>
  </interface>
</node>)xml";

std::string json_text(const char* text) {
  std::string out = "\"";
  for (const char* c = text; *c; ++c) {
    if (*c == '"' || *c == '\\') out += '\\';
    if (static_cast<unsigned char>(*c) >= 0x20) out += *c;
  }
  return out + "\"";
}

std::string json_texts(GVariant* texts) {
  std::string out = "[";
  GVariantIter iter;
  g_variant_iter_init(&iter, texts);
  const char* text;
  while (g_variant_iter_next(&iter, "&s", &text)) out += (out.size() > 1 ? "," : "") + json_text(text);
  return out + "]";
}

void on_notification_method(GDBusConnection* bus, const char*, const char*, const char*, const char* method,
                            GVariant* params, GDBusMethodInvocation* invocation, gpointer) {
  static guint32 last_id = 0;
  if (std::strcmp(method, "GetCapabilities") == 0) {
    const char* caps[] = {"body", "actions", nullptr};
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", caps));
  } else if (std::strcmp(method, "GetServerInformation") == 0) {
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(ssss)", "fake", "keldra", "1", "1.2"));
  } else if (std::strcmp(method, "Notify") == 0) {
    const char *app_name, *app_icon, *summary, *body;
    guint32 replaces;
    GVariant *actions, *hints;
    gint32 timeout;
    g_variant_get(params, "(&su&s&s&s@as@a{sv}i)", &app_name, &replaces, &app_icon, &summary, &body,
                  &actions, &hints, &timeout);
    const char* entry = "";
    g_variant_lookup(hints, "desktop-entry", "&s", &entry);
    GVariant* image = g_variant_lookup_value(hints, "image-data", G_VARIANT_TYPE("(iiibiiay)"));
    int image_width = 0;
    if (image) {
      g_variant_get_child(image, 0, "i", &image_width);
      g_variant_unref(image);
    }
    const guint32 id = ++last_id;
    std::ofstream(g_out, std::ios::app)
        << "{\"id\":" << id << ",\"appName\":" << json_text(app_name) << ",\"appIcon\":" << json_text(app_icon)
        << ",\"summary\":" << json_text(summary) << ",\"body\":" << json_text(body)
        << ",\"desktopEntry\":" << json_text(entry)
        << ",\"imageWidth\":" << image_width << ",\"actions\":" << json_texts(actions) << "}\n";
    g_variant_unref(actions);
    g_variant_unref(hints);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", id));
  } else if (std::strcmp(method, "Invoke") == 0) {
    guint32 id;
    const char* action;
    g_variant_get(params, "(u&s)", &id, &action);
    // as a server does: the action, then the notification closed (2: dismissed by the user)
    g_dbus_connection_emit_signal(bus, nullptr, "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
                                  "ActionInvoked", g_variant_new("(us)", id, action), nullptr);
    g_dbus_connection_emit_signal(bus, nullptr, "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
                                  "NotificationClosed", g_variant_new("(uu)", id, 2u), nullptr);
    g_dbus_method_invocation_return_value(invocation, nullptr);
  } else {
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }
}

int notifications(const char* out) {
  g_out = out;
  GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kNotificationsXml, nullptr);
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return 2;
  static const GDBusInterfaceVTable vtable{on_notification_method, nullptr, nullptr, {}};
  g_dbus_connection_register_object(bus, "/org/freedesktop/Notifications", info->interfaces[0], &vtable,
                                    nullptr, nullptr, nullptr);
  g_bus_own_name_on_connection(bus, "org.freedesktop.Notifications", G_BUS_NAME_OWNER_FLAGS_NONE,
                               nullptr, nullptr, nullptr, nullptr);
  g_main_loop_run(g_main_loop_new(nullptr, FALSE));
  return 0;
}

bool titled(Display* d, Window w, const char* title) {
  char* name = nullptr;
  const bool same = XFetchName(d, w, &name) && name && std::strcmp(name, title) == 0;
  if (name) XFree(name);
  return same;
}

std::vector<Window> windows_titled(Display* d, const char* title) {
  std::vector<Window> found;
  Window root_ret, parent;
  Window* children = nullptr;
  unsigned n = 0;
  XQueryTree(d, DefaultRootWindow(d), &root_ret, &parent, &children, &n);
  for (unsigned i = 0; i < n; ++i)
    if (titled(d, children[i], title)) found.push_back(children[i]);
  if (children) XFree(children);
  return found;
}

std::string icon_sizes(Display* d, Window w) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  std::string sizes;
  if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_ICON", False), 0, 1 << 20, False,
                         XA_CARDINAL, &type, &format, &count, &after, &data) == Success && data) {
    const auto* v = reinterpret_cast<const unsigned long*>(data);
    for (unsigned long i = 0; i + 1 < count;) {
      if (!sizes.empty()) sizes += ",";
      sizes += "\"" + std::to_string(v[i]) + "x" + std::to_string(v[i + 1]) + "\"";
      i += 2 + v[i] * v[i + 1];
    }
    XFree(data);
  }
  return "[" + sizes + "]";
}

int windows(const char* title) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return 2;
  for (Window w : windows_titled(d, title)) {
    XWindowAttributes attrs;
    XGetWindowAttributes(d, w, &attrs);
    XSizeHints hints{};
    long supplied = 0;
    XGetWMNormalHints(d, w, &hints, &supplied);
    XClassHint class_hint{};
    std::string wm_class;
    if (XGetClassHint(d, w, &class_hint)) {
      wm_class = std::string(class_hint.res_name ? class_hint.res_name : "") + "/" +
                 (class_hint.res_class ? class_hint.res_class : "");
      if (class_hint.res_name) XFree(class_hint.res_name);
      if (class_hint.res_class) XFree(class_hint.res_class);
    }
    std::printf(
        "{\"mapped\":%s,\"width\":%d,\"height\":%d,\"minWidth\":%d,\"minHeight\":%d,\"icons\":%s,"
        "\"class\":\"%s\"}\n",
        attrs.map_state == IsViewable ? "true" : "false", attrs.width, attrs.height,
        (hints.flags & PMinSize) ? hints.min_width : 0, (hints.flags & PMinSize) ? hints.min_height : 0,
        icon_sizes(d, w).c_str(), wm_class.c_str());
  }
  XCloseDisplay(d);
  return 0;
}

int close_windows(const char* title) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return 2;
  const Atom protocols = XInternAtom(d, "WM_PROTOCOLS", False);
  const Atom del = XInternAtom(d, "WM_DELETE_WINDOW", False);
  for (Window w : windows_titled(d, title)) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = protocols;
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(del);
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &e);
  }
  XCloseDisplay(d);
  return 0;
}

int send_keys(const char* title, const char* keys) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return 2;
  const std::vector<Window> found = windows_titled(d, title);
  if (found.empty()) return 3;
  XSetInputFocus(d, found[0], RevertToParent, CurrentTime);
  std::vector<KeyCode> codes;  // modifiers first, the key last
  std::stringstream names(keys);
  for (std::string name; std::getline(names, name, '+');) {
    const KeySym sym = name == "ctrl" ? XK_Control_L : name == "shift" ? XK_Shift_L : XStringToKeysym(name.c_str());
    const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(d, sym);
    if (!code) return 4;
    codes.push_back(code);
  }
  for (KeyCode code : codes) XTestFakeKeyEvent(d, code, True, CurrentTime);
  for (auto it = codes.rbegin(); it != codes.rend(); ++it) XTestFakeKeyEvent(d, *it, False, CurrentTime);
  XSync(d, False);
  XCloseDisplay(d);
  return 0;
}

int click(const char* title, int x, int y, unsigned button) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return 2;
  const std::vector<Window> found = windows_titled(d, title);
  if (found.empty()) return 3;
  int root_x = 0, root_y = 0;
  Window child;
  XTranslateCoordinates(d, found[0], DefaultRootWindow(d), x, y, &root_x, &root_y, &child);
  XTestFakeMotionEvent(d, -1, root_x, root_y, CurrentTime);
  XTestFakeButtonEvent(d, button, True, CurrentTime);
  XTestFakeButtonEvent(d, button, False, CurrentTime);
  XSync(d, False);
  XCloseDisplay(d);
  return 0;
}

int popups() {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return 2;
  Window root_ret, parent;
  Window* children = nullptr;
  unsigned n = 0, shown = 0;
  XQueryTree(d, DefaultRootWindow(d), &root_ret, &parent, &children, &n);
  for (unsigned i = 0; i < n; ++i) {
    XWindowAttributes attrs;
    if (XGetWindowAttributes(d, children[i], &attrs) && attrs.override_redirect && attrs.map_state == IsViewable)
      ++shown;
  }
  if (children) XFree(children);
  std::printf("%u\n", shown);
  XCloseDisplay(d);
  return 0;
}

struct Frame {
  double light_share;  // of the pixels, those with a luma of 160 or more
  std::size_t colours;
};

// One frame of the window as shown; saved to `file` when it is given.
Frame grab(Display* d, Window w, const std::string& file) {
  XWindowAttributes attrs;
  if (!XGetWindowAttributes(d, w, &attrs) || attrs.map_state != IsViewable) return {0, 0};
  XImage* image = XGetImage(d, w, 0, 0, attrs.width, attrs.height, AllPlanes, ZPixmap);
  if (!image) return {0, 0};
  std::set<unsigned long> colours;
  std::size_t light = 0, seen = 0;
  std::string pixels;
  if (!file.empty()) pixels.reserve(static_cast<std::size_t>(attrs.width) * attrs.height * 3);
  for (int y = 0; y < attrs.height; ++y)
    for (int x = 0; x < attrs.width; ++x) {
      const unsigned long p = XGetPixel(image, x, y);
      const unsigned r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
      if (!file.empty()) pixels += {static_cast<char>(r), static_cast<char>(g), static_cast<char>(b)};
      if ((x | y) % 4) continue;  // every 16th pixel tells the shares
      ++seen;
      if (299 * r + 587 * g + 114 * b >= 160 * 1000) ++light;
      if (colours.size() <= 8) colours.insert(p);
    }
  XDestroyImage(image);
  if (!file.empty())
    std::ofstream(file, std::ios::binary) << "P6\n" << attrs.width << " " << attrs.height << "\n255\n" << pixels;
  return {seen ? static_cast<double>(light) / seen : 0, colours.size()};
}

int first_frames(const char* title, const std::string& folder) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return 2;
  int damage_event = 0, damage_error = 0;
  if (!XDamageQueryExtension(d, &damage_event, &damage_error)) return 3;
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });  // a window may vanish mid-look
  XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
  XSync(d, False);
  std::printf("ready\n");
  std::fflush(stdout);
  // every new top-level window is watched from its creation, so no frame
  // drawn before it is found by its title goes unseen
  std::map<Window, Damage> damages;
  Window target = 0;
  std::vector<Frame> frames;
  auto take = [&] {
    const std::size_t n = frames.size();
    Frame frame = grab(d, target, "");
    if (frame.light_share > 0.25 || frame.colours > 8)
      frame = grab(d, target, folder + "/first-frame-" + std::to_string(n) + ".ppm");
    frames.push_back(frame);
    return frame.colours > 8;
  };
  bool painted = false;
  while (!painted) {
    XEvent e;
    XNextEvent(d, &e);
    if (e.type == CreateNotify && e.xcreatewindow.parent == DefaultRootWindow(d)) {
      damages[e.xcreatewindow.window] = XDamageCreate(d, e.xcreatewindow.window, XDamageReportNonEmpty);
    } else if (e.type == MapNotify && !target && titled(d, e.xmap.window, title)) {
      target = e.xmap.window;
      painted = take();
    } else if (e.type == damage_event + XDamageNotify) {
      const auto& notify = reinterpret_cast<const XDamageNotifyEvent&>(e);
      XDamageSubtract(d, notify.damage, None, None);
      if (target && notify.drawable == target) painted = take();
    }
  }
  std::printf("{\"frames\":[");
  for (std::size_t i = 0; i < frames.size(); ++i)
    std::printf("%s{\"light\":%.3f,\"colours\":%zu}", i ? "," : "", frames[i].light_share, frames[i].colours);
  std::printf("]}\n");
  XCloseDisplay(d);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "watch") == 0) return watch(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "windows") == 0) return windows(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "close") == 0) return close_windows(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "tray-icons") == 0) return tray_icons(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "notifications") == 0) return notifications(argv[2]);
  if (argc == 4 && std::strcmp(argv[1], "key") == 0) return send_keys(argv[2], argv[3]);
  if (argc == 6 && std::strcmp(argv[1], "click") == 0)
    return click(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), static_cast<unsigned>(std::atoi(argv[5])));
  if (argc == 2 && std::strcmp(argv[1], "popups") == 0) return popups();
  if (argc == 4 && std::strcmp(argv[1], "first-frames") == 0) return first_frames(argv[2], argv[3]);
  std::fprintf(stderr, "usage: shell_probe watch FILE | windows TITLE | close TITLE | tray-icons NAME |"
                       " notifications FILE | key TITLE KEYS | click TITLE X Y BUTTON | popups | first-frames TITLE FOLDER\n");
  return 2;
}

// Test helper for the desktop acceptance script:
//   shell_probe watch FILE        a fake tray host (StatusNotifierWatcher) that
//                                 appends each registered item's bus name to FILE
//   shell_probe windows TITLE     one JSON line per top-level window titled TITLE
//   shell_probe close TITLE       asks each such window to close, as a window
//                                 manager's close button does

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstring>
#include <fstream>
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

std::vector<Window> windows_titled(Display* d, const char* title) {
  std::vector<Window> found;
  Window root_ret, parent;
  Window* children = nullptr;
  unsigned n = 0;
  XQueryTree(d, DefaultRootWindow(d), &root_ret, &parent, &children, &n);
  for (unsigned i = 0; i < n; ++i) {
    char* name = nullptr;
    if (XFetchName(d, children[i], &name) && name) {
      if (std::strcmp(name, title) == 0) found.push_back(children[i]);
      XFree(name);
    }
  }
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
    std::printf(
        "{\"mapped\":%s,\"width\":%d,\"height\":%d,\"minWidth\":%d,\"minHeight\":%d,\"icons\":%s}\n",
        attrs.map_state == IsViewable ? "true" : "false", attrs.width, attrs.height,
        (hints.flags & PMinSize) ? hints.min_width : 0, (hints.flags & PMinSize) ? hints.min_height : 0,
        icon_sizes(d, w).c_str());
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

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "watch") == 0) return watch(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "windows") == 0) return windows(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "close") == 0) return close_windows(argv[2]);
  std::fprintf(stderr, "usage: shell_probe watch FILE | windows TITLE | close TITLE\n");
  return 2;
}

// Waits for the window titled TITLE to show a painted page and prints the
// milliseconds since its own start: the first time the window's picture holds
// more than a few colours (a blank or single-colour window does not count).
//   paint_watch TITLE [TIMEOUT_MS]     exit 1 on time-out, 2 without a display
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <thread>

namespace {

Window find_titled(Display* d, Window parent, const char* title) {
  Window root_ret, parent_ret;
  Window* children = nullptr;
  unsigned n = 0;
  Window found = 0;
  if (!XQueryTree(d, parent, &root_ret, &parent_ret, &children, &n)) return 0;
  for (unsigned i = 0; i < n && !found; ++i) {
    char* name = nullptr;
    if (XFetchName(d, children[i], &name) && name) {
      if (std::strcmp(name, title) == 0) found = children[i];
      XFree(name);
    }
    if (!found) found = find_titled(d, children[i], title);
  }
  if (children) XFree(children);
  return found;
}

bool painted(Display* d, Window w) {
  XWindowAttributes attrs;
  if (!XGetWindowAttributes(d, w, &attrs) || attrs.map_state != IsViewable) return false;
  XImage* image = XGetImage(d, w, 0, 0, attrs.width, attrs.height, AllPlanes, ZPixmap);
  if (!image) return false;
  std::set<unsigned long> colours;
  for (int y = 0; y < attrs.height && colours.size() <= 8; y += 7)
    for (int x = 0; x < attrs.width && colours.size() <= 8; x += 7) colours.insert(XGetPixel(image, x, y));
  XDestroyImage(image);
  return colours.size() > 8;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: paint_watch TITLE [TIMEOUT_MS]\n");
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  const long timeout = argc > 2 ? std::atol(argv[2]) : 30000;
  // A busy X server can refuse a connection for a moment: ask again.
  Display* d = XOpenDisplay(nullptr);
  for (int tries = 0; !d && tries < 100; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    d = XOpenDisplay(nullptr);
  }
  if (!d) {
    std::fprintf(stderr, "paint_watch: cannot open the display\n");
    return 2;
  }
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });  // a window may vanish mid-look
  for (;;) {
    const long ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start).count();
    if (ms > timeout) return 1;
    if (Window w = find_titled(d, DefaultRootWindow(d), argv[1]); w && painted(d, w)) {
      std::printf("%ld\n", ms);
      return 0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// The yardstick for start-up: a bare GTK window with a WebKitGTK web view
// loading a tiny page, and nothing else (no store, tray, bridge or bundle).
// Given an address, it loads that instead: the page in a bare window, to tell
// the page's own cost from the program's.
//   bare_webview [URI]
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Bare web view");
  gtk_window_set_default_size(GTK_WINDOW(window), 1100, 760);
  GtkWidget* view = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  if (argc > 1)
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
  else
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view),
                              "<body style='margin:0;background:#101c2e;color:#8fd3ff;font:24px sans-serif'>"
                              "<h1 style='background:#1e3a5c;padding:24px'>Bare web view</h1><p>Painted.</p></body>",
                              "about:blank");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}

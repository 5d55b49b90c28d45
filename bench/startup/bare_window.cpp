// The yardstick for the start-up benchmark: the least a GTK 3 + WebKitGTK program can do to show
// one page in one window. It has no tray, no scripts and no navigation rule, so the difference
// between its figures and the program's is what the program adds on top of the engine.
//
// Usage: keymoor_bare_window URL
// Ends with status 0 when the window is closed, 2 on a usage error, 101 without a display.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>

namespace {

constexpr int kWidth = 1200;
constexpr int kHeight = 800;

void on_destroy(GtkWidget*, gpointer) { gtk_main_quit(); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: keymoor_bare_window URL\n", stderr);
    return 2;
  }
  const char* const url = argv[1];
  if (!gtk_init_check(&argc, &argv)) {
    std::fputs("running the bare window failed: cannot open display\n", stderr);
    return 101;
  }

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Bare WebKitGTK window");
  gtk_window_set_default_size(GTK_WINDOW(window), kWidth, kHeight);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), nullptr);

  GtkWidget* view = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), url);
  gtk_widget_show_all(window);

  gtk_main();
  return 0;
}

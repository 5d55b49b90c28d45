// The yardstick for the start-up benchmark: the least a GTK 3 + WebKitGTK program can do to show
// one page in one window. It has no tray, no scripts and no navigation rule, so the difference
// between its figures and the program's is what the program adds on top of the engine. With
// --sandbox its web process runs in the engine's bubblewrap sandbox, as the program's does.
//
// Usage: keymoor_bare_window [--sandbox] URL
// Ends with status 0 when the window is closed, 2 on a usage error, 101 without a display.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr int kWidth = 1200;
constexpr int kHeight = 800;

void on_destroy(GtkWidget*, gpointer) { gtk_main_quit(); }

}  // namespace

int main(int argc, char** argv) {
  const bool sandbox = argc == 3 && std::strcmp(argv[1], "--sandbox") == 0;
  if (argc != (sandbox ? 3 : 2)) {
    std::fputs("usage: keymoor_bare_window [--sandbox] URL\n", stderr);
    return 2;
  }
  const char* const url = argv[argc - 1];
  if (!gtk_init_check(&argc, &argv)) {
    std::fputs("running the bare window failed: cannot open display\n", stderr);
    return 101;
  }

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Bare WebKitGTK window");
  gtk_window_set_default_size(GTK_WINDOW(window), kWidth, kHeight);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), nullptr);

  // Before the view: the engine starts its first web process with it.
  if (sandbox) webkit_web_context_set_sandbox_enabled(webkit_web_context_get_default(), TRUE);
  GtkWidget* view = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), url);
  gtk_widget_show_all(window);

  gtk_main();
  return 0;
}

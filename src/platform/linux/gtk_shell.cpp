#include "platform/linux/gtk_shell.h"

#include <gtk/gtk.h>
#include <unistd.h>

#include <string>
#include <utility>

#include "platform/linux/system/folders.h"
#include "platform/linux/system/monitors.h"
#include "platform/linux/system/opener.h"
#include "platform/linux/tray/status_icon_tray.h"
#include "platform/linux/window/web_window.h"

namespace keymoor::platform::gtk {

GtkShell::GtkShell() : queue_(MainQueue::create()) {}

GtkShell::~GtkShell() {
  queue_->close();
  engine_.reset();
}

int GtkShell::run(std::function<void()> on_ready) {
  if (quit_requested_) return exit_code_;
  struct Ready {
    std::function<void()> call;
  };
  // The first source the loop dispatches: nothing else is pending before it.
  g_idle_add_full(G_PRIORITY_HIGH, [](gpointer data) -> gboolean {
    auto* ready = static_cast<Ready*>(data);
    if (ready->call) ready->call();
    return G_SOURCE_REMOVE;
  }, new Ready{std::move(on_ready)}, [](gpointer data) { delete static_cast<Ready*>(data); });
  running_ = true;
  if (!quit_requested_) gtk_main();
  running_ = false;
  queue_->close();
  return exit_code_;
}

bool GtkShell::post(std::function<void()> task) { return queue_->post(std::move(task)); }

bool GtkShell::on_main_thread() const { return queue_->on_main_thread(); }

void GtkShell::quit(int code) {
  exit_code_ = code;
  const bool first = !quit_requested_;
  quit_requested_ = true;
  queue_->close();
  if (first && running_ && gtk_main_level() > 0) gtk_main_quit();
}

Result<std::unique_ptr<Window>> GtkShell::create_window(WindowDescription description) {
  if (!engine_) {
    auto engine = WebEngine::create(queue_, web_data_);
    if (!engine) return std::unexpected(engine.error());
    engine_ = std::move(*engine);
  }
  auto window = WebWindow::create(*engine_, std::move(description));
  if (!window) return std::unexpected(window.error());
  return std::unique_ptr<Window>(std::move(*window));
}

Status GtkShell::keep_web_data(const WebDataFolders& folders) {
  // The engine takes its folders when it starts, with the first window.
  if (engine_) return fail("the web view data folders are chosen before the first window");
  for (const std::string* folder : {&folders.data, &folders.cache}) {
    if (Status made = make_private_folder(*folder); !made) return made;
  }
  web_data_ = folders;
  return {};
}

Result<ProfileClaim> GtkShell::claim_profile(std::string_view data_folder,
                                             std::function<void()> on_later_start) {
  return ProfileLock::take(data_folder, std::move(on_later_start), profile_lock_);
}

// On X11 the frame belongs to the window manager, and its size is known only to it. The
// estimate is what the window manager itself announces for a window that is not mapped yet
// (_NET_REQUEST_FRAME_EXTENTS); it is in device pixels and does not grow with the toolkit's
// scale, so `scale_factor` does not change it. Without a window manager, or with one that
// makes no such estimate, windows get no frame and the answer is zero on every side.
Result<FrameInsets> GtkShell::decoration_frame(double) const { return estimated_decoration_frame(); }

Result<std::vector<Monitor>> GtkShell::monitors() const { return list_monitors(); }

Result<std::optional<Monitor>> GtkShell::primary_monitor() const { return gtk::primary_monitor(); }

Result<CursorPosition> GtkShell::cursor_position() const { return gtk::cursor_position(); }

Result<std::unique_ptr<TrayIcon>> GtkShell::create_tray(TrayDescription description) {
  auto tray = StatusIconTray::create(std::move(description));
  if (!tray) return std::unexpected(tray.error());
  return std::unique_ptr<TrayIcon>(std::move(*tray));
}

Status GtkShell::open_default(std::string_view text) { return gtk::open_default(text); }

Status GtkShell::open_with(std::string_view text, std::string_view program) {
  return gtk::open_with(text, program);
}

Result<std::string> GtkShell::known_folder(KnownFolder folder) const { return gtk::known_folder(folder); }

Result<std::string> GtkShell::executable_path() const { return gtk::executable_path(); }

Result<std::string> GtkShell::temp_folder() const { return gtk::temp_folder(); }

Result<std::string> GtkShell::current_folder() const { return gtk::current_folder(); }

std::uint32_t GtkShell::process_id() const { return static_cast<std::uint32_t>(getpid()); }

Status GtkShell::set_environment(std::string_view name, std::string_view value) {
  return gtk::set_environment(name, value);
}

Status GtkShell::random_bytes(std::span<std::uint8_t> out) { return gtk::random_bytes(out); }

}  // namespace keymoor::platform::gtk

namespace keymoor::platform {

Result<std::unique_ptr<Shell>> create_shell() {
  // The tray, window placement and frame estimates speak X11; under Wayland the program runs
  // through XWayland.
  gdk_set_allowed_backends("x11");
  if (g_get_prgname() == nullptr) {
    // Names the program to the window manager and the desktop, as argv[0] would.
    if (auto path = gtk::executable_path()) {
      char* name = g_path_get_basename(path->c_str());
      g_set_prgname(name);
      g_free(name);
    }
  }
  if (!gtk_init_check(nullptr, nullptr)) {
    // GTK gives no reason; this is the sentence gtk_init() itself prints.
    const char* display = gdk_get_display_arg_name();
    if (display == nullptr) display = g_getenv("DISPLAY");
    return fail(std::string("cannot open display: ") + (display != nullptr ? display : ""));
  }
  return std::unique_ptr<Shell>(new gtk::GtkShell());
}

}  // namespace keymoor::platform

#include "window/main_window.h"

#include <string>
#include <utility>

#include "bridge/bridge.h"
#include "bridge/transport/posted_message.h"
#include "window/centring.h"
#include "window/downloads.h"
#include "window/navigation.h"

namespace keymoor::window {

namespace {

// Hands a link that the window does not follow to the default handler. The window stays on the
// service whether or not a handler could be started, and a launch that the web view's budget
// refuses is dropped quietly: a page that loops over such links starts a handful of programs.
// The opener can block (it may ask the session bus or start a program), so it runs on a
// worker when the bridge's pool is there.
void launch_from_page(app::Application& application, std::string_view url) {
  if (!application.launch_limits().take(main_label)) return;
  platform::Shell& shell = application.shell();
  bridge::Bridge* bridge = application.bridge();
  if (bridge == nullptr) {
    (void)shell.open_default(url);
    return;
  }
  // A pool that no longer takes tasks is shutting down with the program: the launch goes too.
  (void)bridge->workers().submit([&shell, target = std::string(url)] {
    (void)shell.open_default(target);
  });
}

}  // namespace

platform::WindowDescription main_window_description(app::Application& application) {
  const url::Url& service = application.manifest().frontend_location;
  platform::WindowDescription description;
  description.label = std::string(main_label);
  description.url = service.href();
  description.title = std::string(main_title);
  description.inner_size = main_inner_size;
  description.resizable = true;
  description.icon = application.manifest().default_window_icon;

  description.on_navigation = make_navigation_handler(
      service.hostname(), [&application](std::string_view url) { launch_from_page(application, url); });
  description.on_page_load = [&application](platform::PageLoadKind kind, std::string_view url) {
    // First of all: nothing still on its way to the previous document may reach this one.
    if (kind == platform::PageLoadKind::Started) application.document_committed(main_label);
    if (!url::parse(url)) return;  // a page whose address cannot be parsed is not judged
    if (platform::Window* window = application.window(main_label)) page_load_hook(*window, kind);
  };
  description.on_download = [origin = service.origin(),
                             apex = service.hostname()](const platform::DownloadRequest& request) {
    return download_wanted(request, origin, apex);
  };
  description.on_event = [&application](platform::WindowEvent& event) {
    application.handle_window_event(main_label, event);
  };
  if (bridge::Bridge* bridge = application.bridge()) {
    const std::string label(main_label);
    description.document_start_scripts = bridge->bootstrap(label);
    description.document_start_origin = service.origin();
    description.on_protocol = [bridge, label](platform::ProtocolRequest request,
                                              platform::ProtocolResponder respond) {
      bridge->on_protocol(label, std::move(request), std::move(respond));
    };
    description.on_posted_message = [bridge, label](std::string text, std::string page_url) {
      bridge->on_posted_message(label, std::move(text), std::move(page_url));
    };
    description.max_posted_message_bytes = bridge::kMaxPostedMessageBytes;
  }
  return description;
}

Result<platform::Window*> create_main_window(app::Application& application) {
  platform::Shell& shell = application.shell();
  platform::WindowDescription description = main_window_description(application);

  auto primary = shell.primary_monitor();
  if (!primary) return std::unexpected(primary.error());
  if (*primary) {
    auto frame = shell.decoration_frame((*primary)->scale_factor);
    if (!frame) return std::unexpected(frame.error());
    const Placement placement = place_on_work_area(**primary, *frame, description.inner_size);
    description.position = placement.position;
    description.inner_size = placement.client;
  }

  auto window = shell.create_window(std::move(description));
  if (!window) return std::unexpected(window.error());
  return application.add_window(std::move(*window));
}

Status show_window(platform::Window& window) {
  auto flags = window.flags();
  if (!flags) return std::unexpected(flags.error());
  if (flags->visible) return {};
  return window.show();
}

namespace {

Status take_foreground(platform::Window& window) {
  auto accepted = window.set_foreground();
  if (!accepted) return std::unexpected(accepted.error());
  if (*accepted) return {};
  if (Status nudged = window.nudge_foreground_lock(); !nudged) return nudged;
  // The second answer is not checked: there is nothing more to try.
  (void)window.set_foreground();
  return {};
}

}  // namespace

Status focus_window(platform::Window& window) {
  auto flags = window.flags();
  if (!flags) return std::unexpected(flags.error());
  if (!flags->visible || flags->minimized || flags->focused) return {};
  return take_foreground(window);
}

Status bring_forward(platform::Window& window) {
  auto flags = window.flags();
  if (!flags) return std::unexpected(flags.error());
  if (!flags->visible) {
    if (Status shown = window.show(); !shown) return shown;
  }
  if (flags->minimized) {
    // The window reports itself restored only once the desktop has done it, so the foreground
    // request follows without asking again.
    if (Status restored = window.restore(); !restored) return restored;
  } else if (flags->visible && flags->focused) {
    return {};
  }
  return take_foreground(window);
}

}  // namespace keymoor::window

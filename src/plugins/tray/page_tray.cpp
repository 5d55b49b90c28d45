#include "plugins/tray/page_tray.h"

#include <utility>

#include "plugins/tray/tray_event.h"

namespace keymoor::plugins {

// What the page gave one of its icons beyond what the native icon keeps itself.
struct PageTray {
  std::string id;
  // The one resource object of this icon, so that every table names it by one id.
  std::shared_ptr<TrayResource> resource;
  std::shared_ptr<bridge::PageChannel> events;
  std::shared_ptr<NativeMenu> menu;
  std::shared_ptr<void> menu_shown;  // keeps the icon told of the menu's changes
  std::optional<std::string> temp_dir_path;
  bool icon_as_template = false;
  // The icon's place among the tray icons of the web view that made it, given back when the
  // native icon goes and takes this state with it.
  support::QuotaShare counted;
};

namespace {

Error tray_icon_error(const Error& error) { return Error{"tray icon error: " + error.message}; }

Status refused(Status status) {
  if (!status) return std::unexpected(tray_icon_error(status.error()));
  return {};
}

std::optional<std::string_view> view_of(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return std::string_view(*text);
}

}  // namespace

std::string tray_not_found_text(std::string_view id) {
  return "Can't find a tray associated with this id: " + std::string(id);
}

std::string PageTrays::unused_id() {
  // A page may have taken an id of the generated form itself.
  std::string id = application_.next_tray_id();
  while (application_.tray(id) != nullptr) id = application_.next_tray_id();
  return id;
}

Result<std::pair<app::ResourceId, std::string>> PageTrays::create(
    app::ResourceTable& table, TrayOptions options, std::shared_ptr<bridge::PageChannel> events) {
  std::string id = options.id ? std::move(*options.id) : unused_id();
  if (application_.tray(id) != nullptr) {
    return fail("tray icon error: a tray icon with id `" + id + "` already exists");
  }
  Result<support::QuotaShare> counted = table.limits().tray_icons->take(1);
  if (!counted) return std::unexpected(counted.error());
  auto tray = std::make_shared<PageTray>();
  tray->counted = std::move(*counted);
  tray->id = id;
  tray->resource = std::make_shared<TrayResource>(id);
  tray->events = std::move(events);
  tray->menu = std::move(options.menu);
  tray->temp_dir_path = std::move(options.temp_dir_path);
  tray->icon_as_template = options.icon_as_template;

  platform::TrayDescription description;
  description.id = id;
  if (options.icon) description.icon = options.icon->view();
  description.tooltip = std::move(options.tooltip);
  description.title = std::move(options.title);
  if (tray->menu) description.menu = tray->menu->description();
  description.menu_on_left_click = options.menu_on_left_click;
  // The handlers own the icon's state, so it goes when the native icon goes, however that
  // happens: removal by id, or the application's clean-up at exit.
  description.on_menu = [tray](std::string_view item_id) {
    if (tray->menu) tray->menu->activate(item_id);
  };
  description.on_event = [tray](const platform::TrayEvent& event) {
    if (tray->events) tray->events->send(tray_event_json(event, tray->id));
  };

  auto icon = application_.shell().create_tray(std::move(description));
  if (!icon) return std::unexpected(tray_icon_error(icon.error()));
  application_.add_tray(std::move(*icon));
  trays_.insert_or_assign(id, tray);
  if (tray->menu) keep_menu_shown(tray);
  return std::pair{table.add(tray->resource), std::move(id)};
}

void PageTrays::keep_menu_shown(const std::shared_ptr<PageTray>& tray) {
  std::weak_ptr<PageTray> watched = tray;
  app::Application& application = application_;
  tray->menu_shown =
      tray->menu->keep_shown([&application, watched](const platform::MenuDescription&) {
        // A menu may change from within the activation of one of its own items, while the toolkit
        // is still dispatching it, or from a menu command on a worker: the native menu is replaced
        // on the next turn of the loop, from the menu as it is then.
        application.shell().post([&application, watched] {
          std::shared_ptr<PageTray> shown = watched.lock();
          if (!shown || !shown->menu) return;
          if (platform::TrayIcon* icon = application.tray(shown->id)) {
            // Nobody is there to hear a refusal: the change came from a menu command.
            (void)icon->set_menu(shown->menu->description());
          }
        });
      });
}

Result<PageTrays::Live> PageTrays::live(std::string_view id) {
  auto found = trays_.find(id);
  if (found != trays_.end()) {
    std::shared_ptr<PageTray> tray = found->second.lock();
    platform::TrayIcon* icon = application_.tray(id);
    if (tray && icon != nullptr) return Live{std::move(tray), *icon};
    trays_.erase(found);  // the application dropped the icon (at exit)
  }
  return fail(tray_not_found_text(id));
}

std::optional<app::ResourceId> PageTrays::find(std::string_view id, app::ResourceTable& table) {
  Result<Live> found = live(id);
  if (!found) return std::nullopt;
  return table.id_of(found->tray->resource);
}

Status PageTrays::remove(std::string_view id) {
  if (Result<Live> found = live(id); !found) return std::unexpected(found.error());
  trays_.erase(trays_.find(id));
  // The native icon takes its handlers and with them the page channel and the menu's watch.
  application_.remove_tray(id);
  return {};
}

Status PageTrays::set_icon(std::string_view id, std::shared_ptr<const Image> image) {
  Result<Live> found = live(id);
  if (!found) return std::unexpected(found.error());
  return refused(found->icon.set_icon(image ? std::optional(image->view()) : std::nullopt));
}

Status PageTrays::set_menu(std::string_view id, std::shared_ptr<NativeMenu> menu) {
  Result<Live> found = live(id);
  if (!found) return std::unexpected(found.error());
  std::optional<platform::MenuDescription> description;
  if (menu) description = menu->description();
  // On a refusal the icon keeps the menu it shows, and with it the watch on that menu.
  if (Status set = refused(found->icon.set_menu(std::move(description))); !set) return set;
  found->tray->menu_shown.reset();
  found->tray->menu = std::move(menu);
  if (found->tray->menu) keep_menu_shown(found->tray);
  return {};
}

Status PageTrays::set_tooltip(std::string_view id, std::optional<std::string> tooltip) {
  Result<Live> found = live(id);
  if (!found) return std::unexpected(found.error());
  return refused(found->icon.set_tooltip(view_of(tooltip)));
}

Status PageTrays::set_title(std::string_view id, std::optional<std::string> title) {
  Result<Live> found = live(id);
  if (!found) return std::unexpected(found.error());
  return refused(found->icon.set_title(view_of(title)));
}

Status PageTrays::set_visible(std::string_view id, bool visible) {
  Result<Live> found = live(id);
  if (!found) return std::unexpected(found.error());
  return refused(found->icon.set_visible(visible));
}

Status PageTrays::set_show_menu_on_left_click(std::string_view id, bool on_left) {
  Result<Live> found = live(id);
  if (!found) return std::unexpected(found.error());
  return refused(found->icon.set_menu_on_left_click(on_left));
}

Status PageTrays::set_temp_dir_path(std::string_view id, std::optional<std::string> path) {
  Result<Live> found = live(id);
  if (!found) return std::unexpected(found.error());
  found->tray->temp_dir_path = std::move(path);
  return {};
}

Status PageTrays::set_icon_as_template(std::string_view id, bool as_template) {
  Result<Live> found = live(id);
  if (!found) return std::unexpected(found.error());
  found->tray->icon_as_template = as_template;
  return {};
}

}  // namespace keymoor::plugins

#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "app/application.h"
#include "app/resource_table.h"
#include "bridge/channels/channel.h"
#include "plugins/image/image.h"
#include "plugins/menu/native_menu.h"
#include "support/error.h"

// Tray icons that pages create. The application owns every icon, the shell's own included;
// what a page holds is the id of one of its own icons, looked up again for every command, so an
// icon removed by id or at exit is simply not found any more.
namespace keymoor::plugins {

// What a page's resource id names: one of the page's tray icons, by its tray id.
class TrayResource final : public app::Resource {
 public:
  explicit TrayResource(std::string id) : id_(std::move(id)) {}
  const std::string& id() const { return id_; }

 private:
  std::string id_;
};

// The settings a page may give a new icon.
struct TrayOptions {
  std::optional<std::string> id;  // a fresh one from the application when absent
  std::shared_ptr<NativeMenu> menu;
  std::shared_ptr<const Image> icon;
  std::optional<std::string> tooltip;
  std::optional<std::string> title;
  std::optional<std::string> temp_dir_path;
  bool icon_as_template = false;
  bool menu_on_left_click = true;
};

// "Can't find a tray associated with this id: " + id.
std::string tray_not_found_text(std::string_view id);

struct PageTray;

// The page-created tray icons of the application, by tray id. Main thread only, like the
// icons themselves. An icon's state (its page channel, its menu) lives exactly as long as the
// native icon: the icon's own handlers hold it, this registry only watches it. The shell's own
// tray is never in here, so no page command can find, change or remove it.
class PageTrays {
 public:
  explicit PageTrays(app::Application& application) : application_(application) {}
  PageTrays(const PageTrays&) = delete;
  PageTrays& operator=(const PageTrays&) = delete;

  // Puts a new icon into the notification area, registers it with the application and adds it
  // to `table`; answers its resource id there and its tray id. The icon's events go to
  // `events` as JSON; activations of its menu go to the menu. Fails when the id is in use by
  // any tray icon, when the table's web view has made kPageTrayIcons that are still there
  // (the limit's refusal), or with "tray icon error: " + the system's description.
  Result<std::pair<app::ResourceId, std::string>> create(
      app::ResourceTable& table, TrayOptions options, std::shared_ptr<bridge::PageChannel> events);

  // The resource id of the page tray `id` in `table`, added there when it is not yet; nullopt
  // when no page tray has that id.
  std::optional<app::ResourceId> find(std::string_view id, app::ResourceTable& table);
  // Takes the icon out of the notification area; its page channel ends and the resource ids
  // that name it stop working (the not-found text).
  Status remove(std::string_view id);

  // Each fails with the not-found text when the page tray is gone, and with "tray icon error: "
  // + the system's description when the system refuses.
  Status set_icon(std::string_view id, std::shared_ptr<const Image> icon);
  // The menu is kept shown: later changes of its items reach the icon.
  Status set_menu(std::string_view id, std::shared_ptr<NativeMenu> menu);
  Status set_tooltip(std::string_view id, std::optional<std::string> tooltip);
  // A label of the icon where the desktop shows one (a status icon's title on Linux); the
  // Windows notification area has no place for it.
  Status set_title(std::string_view id, std::optional<std::string> title);
  Status set_visible(std::string_view id, bool visible);
  Status set_show_menu_on_left_click(std::string_view id, bool on_left);
  // Kept with the icon and used by no back end here: icons reach the system as pixels and are
  // never written to a folder, and template images belong to macOS menu bars.
  Status set_temp_dir_path(std::string_view id, std::optional<std::string> path);
  Status set_icon_as_template(std::string_view id, bool as_template);

 private:
  struct Live {
    std::shared_ptr<PageTray> tray;
    platform::TrayIcon& icon;
  };
  Result<Live> live(std::string_view id);
  std::string unused_id();
  void keep_menu_shown(const std::shared_ptr<PageTray>& tray);

  app::Application& application_;
  std::map<std::string, std::weak_ptr<PageTray>, std::less<>> trays_;
};

}  // namespace keymoor::plugins

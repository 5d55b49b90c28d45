#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>

#include "bridge/dispatch/arguments.h"
#include "plugins/application_work.h"
#include "plugins/menu/menu_arguments.h"
#include "plugins/menu/menu_commands.h"
#include "plugins/menu/menu_entry.h"

namespace keymoor::plugins {

namespace {

using nlohmann::ordered_json;

std::string menu_error(const Error& error) { return "menu error: " + error.message; }

// Clicks in a shown menu reach it only while something else keeps it: the window's record
// below, not the window itself, whose handlers may outlive the plug-in.
platform::MenuHandler window_handler(const std::shared_ptr<MenuContainer>& menu,
                                     std::string label) {
  return [menu = std::weak_ptr<MenuContainer>(menu),
          label = std::move(label)](std::string_view item_id) {
    if (auto shown = menu.lock()) shown->activate_from(item_id, label);
  };
}

std::int32_t to_pixels(double value) {
  constexpr double low = std::numeric_limits<std::int32_t>::min();
  constexpr double high = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(std::clamp(std::round(value), low, high));
}

// What the plug-in shows where: the menu bar of each window, the application menu, and the
// last popup of each window (kept so that its clicks still arrive after the page closed its
// resource id). Used by loop work only; the lock is for the posted refreshes' checks.
class MenuDisplays : public std::enable_shared_from_this<MenuDisplays> {
 public:
  explicit MenuDisplays(app::Application& application) : application_(application) {}

  // Shows `menu` as the menu bar of window `label` and keeps it up to date; the window's menu
  // before (null when it had none from a page).
  Result<std::shared_ptr<MenuContainer>> show_in_window(
      const std::string& label, const std::shared_ptr<MenuContainer>& menu) {
    platform::Window* window = application_.window(label);
    if (window == nullptr || !window->alive()) return fail(std::string(bridge::kWindowNotFound));
    if (Status set = window->set_menu(menu->description(), window_handler(menu, label)); !set) {
      return fail(menu_error(set.error()));
    }
    // Changes are shown from the loop: a change may come from inside a click on this very
    // menu bar, which a back end should not have to rebuild while it reports the click.
    std::shared_ptr<void> kept = menu->keep_shown(
        [&shell = application_.shell(), displays = weak_from_this(),
         weak_menu = std::weak_ptr<MenuContainer>(menu), label](const platform::MenuDescription&) {
          shell.post([displays, weak_menu, label] {
            auto self = displays.lock();
            auto shown = weak_menu.lock();
            if (self && shown) self->refresh(label, shown);
          });
        });
    std::lock_guard lock(mutex_);
    Bar& bar = bars_[label];
    std::shared_ptr<MenuContainer> before = std::exchange(bar.menu, menu);
    bar.kept = std::move(kept);
    return before;
  }

  // Shows `menu` in every window and remembers it as the application menu; the one before.
  Result<std::shared_ptr<MenuContainer>> show_as_app_menu(
      const std::shared_ptr<MenuContainer>& menu) {
    for (const std::string& label : application_.window_labels()) {
      auto shown = show_in_window(label, menu);
      if (!shown) return std::unexpected(shown.error());
    }
    std::lock_guard lock(mutex_);
    return std::exchange(app_menu_, menu);
  }

  Status popup(const std::string& label, const std::shared_ptr<MenuContainer>& menu,
               std::optional<MenuPosition> at) {
    platform::Window* window = application_.window(label);
    if (window == nullptr || !window->alive()) return fail(std::string(bridge::kWindowNotFound));
    std::optional<platform::PhysicalPosition> where;
    if (at) {
      double scale = 1.0;
      if (at->logical) {
        Result<double> factor = window->scale_factor();
        if (!factor) return std::unexpected(factor.error());
        scale = *factor;
      }
      where = platform::PhysicalPosition{to_pixels(at->x * scale), to_pixels(at->y * scale)};
    }
    if (Status shown = window->popup_menu(menu->description(), where, window_handler(menu, label));
        !shown) {
      return fail(menu_error(shown.error()));
    }
    std::lock_guard lock(mutex_);
    popups_[label] = menu;
    return {};
  }

 private:
  struct Bar {
    std::shared_ptr<MenuContainer> menu;
    std::shared_ptr<void> kept;
  };

  // Loop work: shows the menu's current state, unless another menu took its place meanwhile.
  void refresh(const std::string& label, const std::shared_ptr<MenuContainer>& menu) {
    {
      std::lock_guard lock(mutex_);
      auto it = bars_.find(label);
      if (it == bars_.end() || it->second.menu != menu) return;
    }
    platform::Window* window = application_.window(label);
    if (window == nullptr || !window->alive()) return;
    // A refresh has no caller to tell of a refusal; the menu bar keeps its last state.
    (void)window->set_menu(menu->description(), window_handler(menu, label));
  }

  app::Application& application_;
  std::mutex mutex_;
  std::map<std::string, Bar, std::less<>> bars_;
  std::map<std::string, std::shared_ptr<MenuContainer>, std::less<>> popups_;
  std::shared_ptr<MenuContainer> app_menu_;
};

// [resource id, item id] of a menu that was shown before, or null.
ordered_json menu_reference(app::ResourceTable& table, const std::shared_ptr<MenuContainer>& menu) {
  if (!menu) return nullptr;
  return ordered_json::array({table.id_of(menu), menu->item_id()});
}

// The arguments a display command reads in the dispatch, before its work goes to the loop.
struct DisplayCall {
  std::shared_ptr<app::ResourceTable> table;
  std::shared_ptr<MenuContainer> menu;
};

// `rid` (and `kind` when the command takes one; a plain `rid` must name a Menu), looked up.
Result<DisplayCall> display_call(app::Application& application,
                                 const bridge::Invocation& invocation, bool reads_kind) {
  auto rid = bridge::required_argument<app::ResourceId>(invocation, "rid");
  if (!rid) return std::unexpected(rid.error());
  MenuKind kind = MenuKind::Menu;
  if (reads_kind) {
    auto read = kind_argument(invocation);
    if (!read) return std::unexpected(read.error());
    kind = *read;
  }
  auto table = calling_resources(application, invocation);
  if (!table) return std::unexpected(table.error());
  auto menu = find_container(**table, *rid, kind);
  if (!menu) return std::unexpected(menu.error());
  return DisplayCall{std::move(*table), std::move(*menu)};
}

}  // namespace

void register_menu_display_commands(bridge::CommandRegistry& registry, bridge::WorkerPool& pool,
                                    app::Application& application) {
  auto displays = std::make_shared<MenuDisplays>(application);
  registry.add(
      "plugin:menu|popup",
      {bridge::Execution::Async, [&pool, &application, displays](bridge::Invocation invocation) {
         auto reply_error = [&invocation](const Error& error) {
           invocation.reply(bridge::Reply::fail(error.message));
         };
         auto call = display_call(application, invocation, true);
         if (!call) return reply_error(call.error());
         auto label = window_argument(invocation);
         if (!label) return reply_error(label.error());
         auto at = position_argument(invocation);
         if (!at) return reply_error(at.error());
         answer_async(pool, application, std::move(invocation.reply),
                      [displays, menu = call->menu, label = std::move(*label),
                       at = *at](app::Application&) -> Result<ordered_json> {
                        if (Status shown = displays->popup(label, menu, at); !shown) {
                          return std::unexpected(shown.error());
                        }
                        return nullptr;
                      });
       }});
  registry.add(
      "plugin:menu|set_as_window_menu",
      {bridge::Execution::Async, [&pool, &application, displays](bridge::Invocation invocation) {
         auto call = display_call(application, invocation, false);
         if (!call) return invocation.reply(bridge::Reply::fail(call.error().message));
         auto label = window_argument(invocation);
         if (!label) return invocation.reply(bridge::Reply::fail(label.error().message));
         answer_async(pool, application, std::move(invocation.reply),
                      [displays, call = std::move(*call),
                       label = std::move(*label)](app::Application&) -> Result<ordered_json> {
                        auto before = displays->show_in_window(label, call.menu);
                        if (!before) return std::unexpected(before.error());
                        return menu_reference(*call.table, *before);
                      });
       }});
  registry.add(
      "plugin:menu|set_as_app_menu",
      {bridge::Execution::Async, [&pool, &application, displays](bridge::Invocation invocation) {
         auto call = display_call(application, invocation, false);
         if (!call) return invocation.reply(bridge::Reply::fail(call.error().message));
         answer_async(
             pool, application, std::move(invocation.reply),
             [displays, call = std::move(*call)](app::Application&) -> Result<ordered_json> {
               auto before = displays->show_as_app_menu(call.menu);
               if (!before) return std::unexpected(before.error());
               return menu_reference(*call.table, *before);
             });
       }});
}

}  // namespace keymoor::plugins

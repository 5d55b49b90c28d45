/*
 * Registers the page's tray commands and turns their arguments into calls on one shared PageTrays.
 * Creating, finding and removing have handlers of their own; the commands that change an icon are
 * all built by setter from a decoder and a PageTrays method. A command that changes an icon goes
 * from resource id to TrayResource to tray id, and PageTrays then looks the icon up by that id.
 * Each handler holds a share of the PageTrays, so it lives as long as any of them.
 */
#include "plugins/tray/tray_plugin.h"

#include <optional>
#include <string>
#include <utility>

#include "bridge/bridge.h"
#include "bridge/dispatch/arguments.h"
#include "plugins/application_work.h"
#include "plugins/tray/tray_options.h"

namespace keymoor::plugins {
namespace {

using nlohmann::ordered_json;

// Reads a setter's value from the invocation, once `rid` and the calling table are known.
template <class Value>
using Decoder = std::function<Result<Value>(bridge::Invocation&, const app::ResourceTable&)>;

// A command taking `rid` and one value: the arguments are decoded before the icon is looked up,
// so a page learns of a malformed value even on a tray that is gone.
template <class Value>
bridge::CommandHandler setter(app::Application& application, std::shared_ptr<PageTrays> trays,
                              Decoder<Value> decode,
                              Status (PageTrays::*apply)(std::string_view, Value)) {
  // The application is captured by reference and must outlive the registered handler. The decoder
  // and the method pointer are stored in the closure and used again for every call.
  return sync_command(application,
                      [&application, trays = std::move(trays), decode = std::move(decode),
                       apply](bridge::Invocation& invocation) -> Result<ordered_json> {
                        auto rid = bridge::required_argument<app::ResourceId>(invocation, "rid");
                        if (!rid) return std::unexpected(rid.error());
                        auto table = calling_resources(application, invocation);
                        if (!table) return std::unexpected(table.error());
                        Result<Value> value = decode(invocation, **table);
                        if (!value) return std::unexpected(value.error());
                        // The resource holds just a tray id, not the icon. For an icon removed by
                        // id, a resource that is still found here leads to the not-found error
                        // from the PageTrays method instead.
                        auto tray = (*table)->get_as<TrayResource>(*rid);
                        if (!tray) return std::unexpected(tray.error());
                        // The method pointer is applied to the dereferenced object because
                        // shared_ptr has no ->* operator. The value was decoded for this call
                        // alone, so it can be moved.
                        if (Status applied = ((*trays).*apply)((*tray)->id(), std::move(*value));
                            !applied) {
                          return std::unexpected(applied.error());
                        }
                        // Becomes JSON null: the command succeeded and has nothing to report.
                        return nullptr;
                      });
}

// The key is moved into the closure because the decoder runs long after this function has
// returned. An empty optional is a valid value, not an error: it is passed on to the setter, which
// hands it to the icon or stores it.
Decoder<std::optional<std::string>> optional_text(std::string key) {
  return [key = std::move(key)](bridge::Invocation& invocation, const app::ResourceTable&) {
    return bridge::optional_argument<std::string>(invocation, key);
  };
}

// The flag is required, so leaving it out is an error and never read as false.
Decoder<bool> flag(std::string key) {
  return [key = std::move(key)](bridge::Invocation& invocation, const app::ResourceTable&) {
    return bridge::required_argument<bool>(invocation, key);
  };
}

Result<std::shared_ptr<const Image>> icon_argument(bridge::Invocation& invocation,
                                                   const app::ResourceTable& table) {
  auto value = bridge::find_argument(invocation.command, invocation.body, "icon");
  if (!value) return std::unexpected(value.error());
  // No argument is a success holding an empty pointer, which PageTrays::set_icon passes to the
  // icon as nullopt. Errors have already returned above, so the two cases stay apart.
  if (*value == nullptr) return nullptr;
  return image_from_argument(**value, table, "icon", invocation.command);
}

Result<std::shared_ptr<NativeMenu>> menu_argument(bridge::Invocation& invocation,
                                                  const app::ResourceTable& table) {
  auto value = bridge::find_argument(invocation.command, invocation.body, "menu");
  if (!value) return std::unexpected(value.error());
  // An empty pointer makes PageTrays::set_menu take the menu off the icon and, once the icon
  // accepts that, drop the watch on the old menu.
  if (*value == nullptr) return nullptr;
  return menu_from_reference(**value, table, "menu", invocation.command);
}

// Opens the channel that carries the icon's events to the calling page. A handler must be given,
// although PageTrays itself tolerates an icon without a channel.
Result<std::shared_ptr<bridge::PageChannel>> handler_argument(
    app::Application& application, const bridge::Invocation& invocation) {
  auto value = bridge::required_value(invocation, "handler");
  if (!value) return std::unexpected(value.error());
  auto callback = bridge::parse_channel_argument(**value);
  if (!callback) {
    // The parser's message is wrapped so that the page learns which argument of which command was
    // wrong.
    return fail(bridge::argument_error("handler", invocation.command, callback.error().message));
  }
  return application.bridge()->open_page_channel(*callback, invocation.caller());
}

}  // namespace

void register_tray_commands(bridge::CommandRegistry& registry, app::Application& application,
                            std::shared_ptr<PageTrays> trays) {
  registry.add(
      "plugin:tray|new",
      sync_command(
          application,
          [&application, trays](bridge::Invocation& invocation) -> Result<ordered_json> {
            auto options = bridge::required_value(invocation, "options");
            if (!options) return std::unexpected(options.error());
            auto table = calling_resources(application, invocation);
            if (!table) return std::unexpected(table.error());
            auto decoded = tray_options_from_argument(**options, **table, invocation.command);
            if (!decoded) return std::unexpected(decoded.error());
            // Opening the channel comes after the options are decoded, so a call with bad options
            // returns without having opened one.
            auto handler = handler_argument(application, invocation);
            if (!handler) return std::unexpected(handler.error());
            auto created = trays->create(**table, std::move(*decoded), std::move(*handler));
            if (!created) return std::unexpected(created.error());
            // The page gets both names of the icon, resource id first: the setters take the first,
            // get_by_id and remove_by_id the second.
            return ordered_json::array({created->first, created->second});
          }));
  registry.add(
      "plugin:tray|get_by_id",
      sync_command(application,
                   [&application, trays](bridge::Invocation& invocation) -> Result<ordered_json> {
                     auto id = bridge::required_argument<std::string>(invocation, "id");
                     if (!id) return std::unexpected(id.error());
                     auto table = calling_resources(application, invocation);
                     if (!table) return std::unexpected(table.error());
                     std::optional<app::ResourceId> rid = trays->find(*id, **table);
                     // An unknown tray id is answered with null, not an error, so a page can use
                     // this command to test whether an icon exists. remove_by_id fails for the
                     // same id.
                     if (!rid) return nullptr;
                     return *rid;
                   }));
  registry.add(
      "plugin:tray|remove_by_id",
      sync_command(application, [trays](bridge::Invocation& invocation) -> Result<ordered_json> {
        auto id = bridge::required_argument<std::string>(invocation, "id");
        if (!id) return std::unexpected(id.error());
        // Removal goes by tray id alone and needs no resource table, so the caller need not hold a
        // resource id for the icon.
        if (Status removed = trays->remove(*id); !removed) {
          return std::unexpected(removed.error());
        }
        return nullptr;
      }));

  // The value type is spelled out here and for set_menu because icon_argument and menu_argument
  // are plain functions, from which the compiler cannot deduce a std::function parameter. The
  // other setters pass a ready Decoder.
  registry.add("plugin:tray|set_icon",
               setter<std::shared_ptr<const Image>>(application, trays, icon_argument,
                                                    &PageTrays::set_icon));
  registry.add(
      "plugin:tray|set_menu",
      setter<std::shared_ptr<NativeMenu>>(application, trays, menu_argument, &PageTrays::set_menu));
  // For a tooltip of "Busy", optional_text reads that string, the resource id yields the tray id,
  // and PageTrays::set_tooltip receives the two together.
  registry.add("plugin:tray|set_tooltip",
               setter(application, trays, optional_text("tooltip"), &PageTrays::set_tooltip));
  registry.add("plugin:tray|set_title",
               setter(application, trays, optional_text("title"), &PageTrays::set_title));
  registry.add("plugin:tray|set_visible",
               setter(application, trays, flag("visible"), &PageTrays::set_visible));
  registry.add("plugin:tray|set_temp_dir_path",
               setter(application, trays, optional_text("path"), &PageTrays::set_temp_dir_path));
  registry.add("plugin:tray|set_icon_as_template",
               setter(application, trays, flag("asTemplate"), &PageTrays::set_icon_as_template));
  registry.add("plugin:tray|set_show_menu_on_left_click",
               setter(application, trays, flag("onLeft"), &PageTrays::set_show_menu_on_left_click));
}

// Initialisation dereferences the application's bridge, so the bridge must exist by then. The one
// PageTrays made here is shared by all the commands, which is how an icon made by "new" can be
// found by the others.
app::Plugin tray_plugin() {
  return {
      .name = "tray", .page_script = {}, .initialize = [](app::Application& application) -> Status {
        register_tray_commands(application.bridge()->commands(), application,
                               std::make_shared<PageTrays>(application));
        return {};
      }};
}

}  // namespace keymoor::plugins

/*
 * Answers the menu commands that finish within the dispatch: making menu objects, changing what
 * menus hold, and reading or changing one object's settings. Apart from making objects and the two
 * desktop-only checks, a command runs in two stages: an argument stage reads the invocation and
 * returns a work closure, then a shared wrapper looks up the target and runs that closure on it. A
 * malformed argument is therefore reported before any menu object is touched. The state shared
 * between calls is the calling page's resource table, where objects are found by id and where
 * answers register the objects they name.
 */
#include "plugins/menu/menu_commands.h"

#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bridge/dispatch/arguments.h"
#include "plugins/application_work.h"
#include "plugins/image/image.h"
#include "plugins/menu/menu_arguments.h"
#include "plugins/menu/menu_entry.h"
#include "plugins/menu/menu_factory.h"

namespace keymoor::plugins {

namespace {

using nlohmann::ordered_json;

// Every name registered here goes through this prefix, so "append" becomes "plugin:menu|append".
constexpr std::string_view kPrefix = "plugin:menu|";

std::string command_name(std::string_view command) {
  return std::string(kPrefix) + std::string(command);
}

// [resource id, item id, kind]; an object that left the table (or never was in it) comes back.
ordered_json item_reference(app::ResourceTable& table, const std::shared_ptr<MenuEntry>& entry) {
  // The id comes from the table at the moment of answering, so building a reference can change the
  // table. Callers need a non-null entry, since its item id and kind are read straight from it.
  return ordered_json::array({table.id_of(as_resource(entry)), entry->item_id(),
                              std::string(menu_kind_name(entry->kind()))});
}

// What a command does to its object, once every argument is read.
using EntryWork = std::function<Result<ordered_json>(MenuEntry&)>;
// Reads a command's arguments beyond `rid` and `kind` into its work.
using EntryArguments =
    std::function<Result<EntryWork>(const bridge::Invocation&, const app::ResourceTable&)>;

// Whether a command names the kind of its object; those that do not ("is_checked",
// "set_checked") leave the check to the operation itself.
enum class KindArgument : std::uint8_t { Read, Absent };

// A command on the object `rid` (of the kind `kind` names, when the command takes one).
bridge::CommandHandler entry_command(app::Application& application, KindArgument kind_use,
                                     EntryArguments arguments) {
  // The handler is kept in the registry and runs once per call, so `arguments` must not carry
  // values from one call to the next; what a call reads lives in the work closure it returns.
  // `application` is captured by reference.
  return sync_command(application,
                      [&application, kind_use, arguments = std::move(arguments)](
                          bridge::Invocation& invocation) -> Result<ordered_json> {
                        auto rid = bridge::required_argument<app::ResourceId>(invocation, "rid");
                        if (!rid) return std::unexpected(rid.error());
                        // Stays empty for commands that take no kind, and find_entry then gets no
                        // kind to hold the object against.
                        std::optional<MenuKind> kind;
                        if (kind_use == KindArgument::Read) {
                          auto read = kind_argument(invocation);
                          if (!read) return std::unexpected(read.error());
                          kind = *read;
                        }
                        // The table is fetched before the remaining arguments because some of
                        // them, such as an icon, are resolved through it.
                        auto table = calling_resources(application, invocation);
                        if (!table) return std::unexpected(table.error());
                        auto work = arguments(invocation, **table);
                        if (!work) return std::unexpected(work.error());
                        // The lookup comes after all arguments are read, so a call with both a bad
                        // value and an unknown `rid` answers with the error about the value.
                        auto entry = find_entry(**table, *rid, kind);
                        if (!entry) return std::unexpected(entry.error());
                        // The shared pointer in `entry` keeps the object alive while the work
                        // runs, even if the work makes its other holders let go of it.
                        return (*work)(**entry);
                      });
}

// Turns a setter's status into the command's answer.
Result<ordered_json> null_or_error(Status status) {
  if (!status) return std::unexpected(status.error());
  // Success without a value is answered as JSON null.
  return nullptr;
}

// The counterpart of null_or_error for operations that yield something: the value is converted to
// JSON, so a bool answers true or false and a string answers a JSON string.
template <class T>
Result<ordered_json> value_or_error(Result<T> value) {
  if (!value) return std::unexpected(value.error());
  return ordered_json(*value);
}

// What a command does to a menu (Menu or Submenu) once every argument is read; the factory
// makes the new items it is given.
using MenuWork =
    std::function<Result<ordered_json>(MenuContainer&, app::ResourceTable&, MenuFactory&)>;
using MenuArguments = std::function<Result<MenuWork>(const bridge::Invocation&)>;

// Like entry_command, but the target has to be a container and `kind` is always required. The
// argument stage gets no table here, so work that must resolve a second object does it itself
// through the table it is handed.
bridge::CommandHandler menu_command(app::Application& application, MenuArguments arguments) {
  return sync_command(
      application,
      [&application,
       arguments = std::move(arguments)](bridge::Invocation& invocation) -> Result<ordered_json> {
        auto rid = bridge::required_argument<app::ResourceId>(invocation, "rid");
        if (!rid) return std::unexpected(rid.error());
        auto kind = kind_argument(invocation);
        if (!kind) return std::unexpected(kind.error());
        // Runs before the table is even fetched, so argument errors come ahead of a missing table
        // or an unknown menu.
        auto work = arguments(invocation);
        if (!work) return std::unexpected(work.error());
        auto table = calling_resources(application, invocation);
        if (!table) return std::unexpected(table.error());
        auto menu = find_container(**table, *rid, *kind);
        if (!menu) return std::unexpected(menu.error());
        // One factory per call, so the items waiting to be connected belong to this call alone.
        // "items" is the argument that new items come from here, where the "new" command passes
        // "options".
        MenuFactory factory(application, invocation.caller(), **table, "items", invocation.command);
        auto outcome = (*work)(**menu, **table, factory);
        // New items start telling their page channels only once they are in the menu.
        if (outcome) factory.connect();
        // When the work failed, connect was skipped and the error goes back unchanged.
        return outcome;
      });
}

// "append", "prepend" and "insert": the `items` put at a place that `where` picks.
bridge::CommandHandler insert_command(
    app::Application& application,
    std::function<Result<std::size_t>(const bridge::Invocation&)> where) {
  return menu_command(
      application,
      [where = std::move(where)](const bridge::Invocation& invocation) -> Result<MenuWork> {
        // Items are read before the position, so when both are wrong the page hears about `items`.
        auto items = items_argument(invocation);
        if (!items) return std::unexpected(items.error());
        auto position = where(invocation);
        if (!position) return std::unexpected(position.error());
        // The parsed items may still point at icon data inside the invocation's body. That holds
        // because menu_command runs this closure before its handler returns; storing it for later
        // would leave those pointers dangling.
        return [items = std::move(*items), position = *position](
                   MenuContainer& menu, app::ResourceTable&,
                   MenuFactory& factory) -> Result<ordered_json> {
          // All entries are made before the menu is touched: if the third of five cannot be made,
          // insert is never reached and none of them is put in.
          auto entries = factory.entries(items);
          if (!entries) return std::unexpected(entries.error());
          return null_or_error(menu.insert(position, std::move(*entries)));
        };
      });
}

// These commands make objects or change and list what a menu holds. "new" and "create_default"
// have no target to look up, so they are written out in full instead of going through
// menu_command.
void register_structure_commands(bridge::CommandRegistry& registry, app::Application& application) {
  registry.add(command_name("new"),
               sync_command(application,
                            [&application](bridge::Invocation& invocation) -> Result<ordered_json> {
                              auto wanted = new_item_argument(invocation);
                              if (!wanted) return std::unexpected(wanted.error());
                              auto table = calling_resources(application, invocation);
                              if (!table) return std::unexpected(table.error());
                              MenuFactory factory(application, invocation.caller(), **table,
                                                  "options", invocation.command);
                              auto made = factory.make(*wanted);
                              if (!made) return std::unexpected(made.error());
                              // The object gets its id only after it was made in full, and its
                              // channel is connected only after that. A failed make returns
                              // earlier and leaves no id for it.
                              const app::ResourceId rid = (*table)->add(as_resource(*made));
                              factory.connect();
                              // Two elements, not the three of item_reference, as the page already
                              // knows the kind it asked for: id 7 and item id "open" answer [7,
                              // "open"].
                              return ordered_json::array({rid, (*made)->item_id()});
                            }));
  registry.add(command_name("create_default"),
               sync_command(application,
                            [&application](bridge::Invocation& invocation) -> Result<ordered_json> {
                              auto table = calling_resources(application, invocation);
                              if (!table) return std::unexpected(table.error());
                              // The table's own limits are passed on, so the default menu is built
                              // under the limits of the page that asked.
                              auto menu = default_menu(application, (*table)->limits());
                              if (!menu) return std::unexpected(menu.error());
                              return ordered_json::array(
                                  {(*table)->add(*menu), (*menu)->item_id()});
                            }));
  registry.add(command_name("append"),
               insert_command(application, [](const bridge::Invocation&) -> Result<std::size_t> {
                 return std::numeric_limits<std::size_t>::max();  // past the end: at the end
               }));
  registry.add(command_name("prepend"),
               insert_command(application,
                              [](const bridge::Invocation&) -> Result<std::size_t> { return 0; }));
  registry.add(command_name("insert"),
               insert_command(application, [](const bridge::Invocation& invocation) {
                 // An error from reading `position` passes through `where` to insert_command,
                 // which answers with it before any item is made.
                 return bridge::required_argument<std::size_t>(invocation, "position");
               }));
  registry.add(
      command_name("remove"),
      menu_command(application, [](const bridge::Invocation& invocation) -> Result<MenuWork> {
        auto item = reference_argument(invocation, "item");
        if (!item) return std::unexpected(item.error());
        return [item = *item](MenuContainer& menu, app::ResourceTable& table,
                              MenuFactory&) -> Result<ordered_json> {
          // Both the id and the kind must match an object in the table, otherwise the command
          // fails. Only an object that exists but is not in this menu is answered with a quiet
          // null.
          auto entry = find_entry(table, item.rid, item.kind);
          if (!entry) return std::unexpected(entry.error());
          // Removing what the menu does not hold leaves it as the page wants it.
          (void)menu.remove(**entry);
          return nullptr;
        };
      }));
  registry.add(
      command_name("remove_at"),
      menu_command(application, [](const bridge::Invocation& invocation) -> Result<MenuWork> {
        auto position = bridge::required_argument<std::size_t>(invocation, "position");
        if (!position) return std::unexpected(position.error());
        return [position = *position](MenuContainer& menu, app::ResourceTable& table,
                                      MenuFactory&) -> Result<ordered_json> {
          // The returned pointer keeps the item alive once the menu has let go of it, so it can
          // still be given an id in the answer. A null pointer means nothing was removed and is
          // answered as null.
          std::shared_ptr<MenuEntry> removed = menu.remove_at(position);
          if (!removed) return nullptr;
          return item_reference(table, removed);
        };
      }));
  registry.add(command_name("items"),
               menu_command(application, [](const bridge::Invocation&) -> Result<MenuWork> {
                 return [](MenuContainer& menu, app::ResourceTable& table,
                           MenuFactory&) -> Result<ordered_json> {
                   // Made as an array explicitly, because a default JSON value is null and an
                   // empty menu has to answer [].
                   ordered_json references = ordered_json::array();
                   for (const auto& entry : menu.items()) {
                     references.push_back(item_reference(table, entry));
                   }
                   return references;
                 };
               }));
  registry.add(
      command_name("get"),
      menu_command(application, [](const bridge::Invocation& invocation) -> Result<MenuWork> {
        auto id = bridge::required_argument<std::string>(invocation, "id");
        if (!id) return std::unexpected(id.error());
        return [id = std::move(*id)](MenuContainer& menu, app::ResourceTable& table,
                                     MenuFactory&) -> Result<ordered_json> {
          // Finding nothing is not an error: the page gets null and can tell it from a reference.
          std::shared_ptr<MenuEntry> found = menu.find_inside(id);
          if (!found) return nullptr;
          return item_reference(table, found);
        };
      }));
}

// A setter whose one further argument, `key`, is handed to `set`.
template <class Value>
EntryArguments setting(std::string key, std::function<Status(MenuEntry&, Value)> set) {
  // The value is read in the argument stage and `set` runs only in the work, so a missing or
  // mistyped value never reaches the entry. `Value` must be named by the caller, since a lambda
  // does not let it be deduced.
  return [key = std::move(key), set = std::move(set)](
             const bridge::Invocation& invocation, const app::ResourceTable&) -> Result<EntryWork> {
    auto value = bridge::required_argument<Value>(invocation, key);
    if (!value) return std::unexpected(value.error());
    // `set` is copied, not moved, because the enclosing closure serves every later call of the
    // command as well.
    return [set, value = std::move(*value)](MenuEntry& entry) {
      return null_or_error(set(entry, value));
    };
  };
}

// Takes a pointer to a const member function, which std::function calls on the entry it is given.
// There is nothing to read from the invocation, so the argument stage cannot fail.
template <class Value>
EntryArguments getter(std::function<Result<Value>(const MenuEntry&)> get) {
  return [get = std::move(get)](const bridge::Invocation&,
                                const app::ResourceTable&) -> Result<EntryWork> {
    return [get](MenuEntry& entry) { return value_or_error(get(entry)); };
  };
}

// These commands act on a single object of the page's table. Each pairs a getter or setter with
// entry_command, and only the accelerator and the icon need an argument stage of their own.
void register_setting_commands(bridge::CommandRegistry& registry, app::Application& application) {
  using enum KindArgument;
  registry.add(command_name("text"),
               entry_command(application, Read, getter<std::string>(&MenuEntry::text)));
  registry.add(command_name("set_text"),
               entry_command(application, Read,
                             setting<std::string>("text", [](MenuEntry& entry, std::string text) {
                               return entry.set_text(std::move(text));
                             })));
  registry.add(command_name("is_enabled"),
               entry_command(application, Read, getter<bool>(&MenuEntry::is_enabled)));
  registry.add(
      command_name("set_enabled"),
      entry_command(application, Read, setting<bool>("enabled", [](MenuEntry& entry, bool enabled) {
                      return entry.set_enabled(enabled);
                    })));
  registry.add(command_name("is_checked"),
               entry_command(application, Absent, getter<bool>(&MenuEntry::is_checked)));
  registry.add(command_name("set_checked"),
               entry_command(application, Absent,
                             setting<bool>("checked", [](MenuEntry& entry, bool checked) {
                               return entry.set_checked(checked);
                             })));
  registry.add(
      command_name("set_accelerator"),
      entry_command(
          application, Read,
          [](const bridge::Invocation& invocation, const app::ResourceTable&) -> Result<EntryWork> {
            // Leaving the accelerator out is allowed; the empty optional is handed on to
            // set_accelerator like any other value.
            auto accelerator = bridge::optional_argument<std::string>(invocation, "accelerator");
            if (!accelerator) return std::unexpected(accelerator.error());
            return [accelerator = std::move(*accelerator)](MenuEntry& entry) {
              return null_or_error(entry.set_accelerator(accelerator));
            };
          }));
  registry.add(command_name("set_icon"),
               entry_command(application, Read,
                             [](const bridge::Invocation& invocation,
                                const app::ResourceTable& table) -> Result<EntryWork> {
                               auto found = bridge::find_argument(invocation.command,
                                                                  invocation.body, "icon");
                               if (!found) return std::unexpected(found.error());
                               // Stays null when the page gave no icon, and set_icon is then
                               // called with null.
                               std::shared_ptr<const Image> icon;
                               if (*found) {
                                 // The image is resolved here, while the invocation and the table
                                 // are at hand; the work then needs only the shared pointer, which
                                 // keeps the image alive by itself.
                                 auto image = image_from_argument(**found, table, "icon",
                                                                  invocation.command);
                                 if (!image) return std::unexpected(image.error());
                                 icon = std::move(*image);
                               }
                               return [icon = std::move(icon)](MenuEntry& entry) {
                                 return null_or_error(entry.set_icon(icon));
                               };
                             }));
  // Menus of the application's Window and Help entries exist on another desktop only; here
  // the commands just check what they are given.
  for (std::string_view name : {"set_as_windows_menu_for_nsapp", "set_as_help_menu_for_nsapp"}) {
    // `name` is used only while registering, so the handler does not capture it and both commands
    // share the same body.
    registry.add(
        command_name(name),
        sync_command(application,
                     [&application](bridge::Invocation& invocation) -> Result<ordered_json> {
                       auto rid = bridge::required_argument<app::ResourceId>(invocation, "rid");
                       if (!rid) return std::unexpected(rid.error());
                       auto table = calling_resources(application, invocation);
                       if (!table) return std::unexpected(table.error());
                       // The kind is fixed to Submenu and not read from the page, so an id of any
                       // other kind is refused even though the command changes nothing.
                       auto submenu = find_entry(**table, *rid, MenuKind::Submenu);
                       if (!submenu) return std::unexpected(submenu.error());
                       return nullptr;
                     }));
  }
}

}  // namespace

// Handlers of both groups hold `application` by reference for as long as the registry keeps them.
void register_menu_commands(bridge::CommandRegistry& registry, app::Application& application) {
  register_structure_commands(registry, application);
  register_setting_commands(registry, application);
}

}  // namespace keymoor::plugins

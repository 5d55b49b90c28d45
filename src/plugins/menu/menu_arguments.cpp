/*
 * Turns the JSON arguments of menu commands into typed requests: new items, references to existing
 * ones, positions, window labels and menus. The public functions fetch an argument and hand it to
 * inner parsers that return plain error text, which they then wrap with the argument's key and the
 * command. New items and item lists are parsed by two functions that call each other, one level
 * deeper for each submenu. The number of entries is checked before that parsing starts, the
 * nesting depth during it. A parsed item may point into the invocation's JSON, so the body has to
 * outlive it.
 */
#include "plugins/menu/menu_arguments.h"

#include <utility>

#include "bridge/channels/channel.h"
#include "bridge/dispatch/arguments.h"
#include "bridge/page_limits.h"
#include "plugins/menu/menu_entry.h"
#include "plugins/menu/native_menu.h"

namespace keymoor::plugins {

namespace {

using nlohmann::json;

// Inner texts of argument errors: the conversions speak the JSON library's own words.
using ParsedItem = std::expected<NewItem, std::string>;

// Member `name` of `object`; absent and null both give nullopt.
template <class T>
std::expected<std::optional<T>, std::string> member(const json& object, const std::string& name) {
  // Three outcomes: an empty optional for absent or null, the converted value, or an error naming
  // the field. Callers choose the default, so {"enabled": null} behaves like {}.
  auto it = object.find(name);
  if (it == object.end() || it->is_null()) return std::optional<T>();
  auto converted = bridge::detail::convert<T>(*it);
  if (!converted) return std::unexpected("field `" + name + "`: " + converted.error());
  return std::optional<T>(std::move(*converted));
}

std::string not_an_object(const json& value) {
  return "type must be object, but is " + std::string(value.type_name());
}

// Besides returning the item, this may fill in wanted.text, which must already hold the page's own
// `text` by then.
std::expected<PredefinedItem, std::string> predefined_from(const json& value, NewItem& wanted) {
  if (value.is_string()) {
    const auto& name = value.get_ref<const std::string&>();
    if (auto item = predefined_item_from_name(name)) return *item;
    return std::unexpected("unknown predefined menu item `" + name + "`");
  }
  // The About item may come with the application's details, of which it shows only the name.
  if (value.is_object() && value.size() == 1 && value.contains("About")) {
    // Indexing a const object by a key it lacks is undefined, so the contains test above is
    // required.
    const json& about = value["About"];
    // A text given by the page wins. Without one, {"About": {"name": "Notes"}} yields the text
    // "About Notes"; details of another shape are ignored and the item is still About.
    if (!wanted.text && about.is_object()) {
      auto name = about.find("name");
      if (name != about.end() && name->is_string()) {
        wanted.text = "About " + name->get<std::string>();
      }
    }
    return PredefinedItem::About;
  }
  return std::unexpected("field `item`: expected the name of a predefined menu item, found " +
                         std::string(value.type_name()));
}

// Declared ahead because parse_new_item calls it for submenus and it calls parse_new_item for each
// new item.
std::expected<std::vector<ItemArgument>, std::string> parse_items(const json& value, int depth);

// Whether `items` puts more entries into menus than a page's menus may hold, the entries of the
// new submenus in it included. Such a list could only be refused once made, so it is refused
// before: a megabyte of items would otherwise be read and half made for nothing.
bool holds_too_many_entries(const json& items) {
  std::size_t entries = 0;
  // An explicit stack instead of recursion: this runs before the nesting limit is applied, so
  // deeply nested input must not use up the call stack.
  std::vector<const json*> lists{&items};
  while (!lists.empty()) {
    const json* list = lists.back();
    lists.pop_back();
    // A value that is no array counts as nothing here; where it matters, parse_items reports the
    // wrong type.
    if (!list->is_array()) continue;
    entries += list->size();
    // Each list is counted whole before its elements are visited. Three entries, one of them
    // holding two more, make five; a total equal to the limit passes and one more is refused.
    if (entries > bridge::kPageMenuItems) return true;
    for (const json& element : *list) {
      // References are arrays, so they count as one entry each and are not followed into the menus
      // they name.
      if (!element.is_object()) continue;
      if (auto inner = element.find("items"); inner != element.end()) lists.push_back(&*inner);
    }
  }
  return false;
}

// The members of one new object; `kind` comes from the caller or from the member `kind`.
ParsedItem parse_new_item(const json& object, std::optional<MenuKind> kind, int depth) {
  if (!object.is_object()) return std::unexpected(not_an_object(object));
  NewItem wanted;
  // A kind from the caller takes precedence, and a `kind` member in the object is then ignored.
  // Items inside a list come without one and must name their own.
  if (kind) {
    wanted.kind = *kind;
  } else {
    auto named = member<std::string>(object, "kind");
    if (!named) return std::unexpected(named.error());
    if (!*named) return std::unexpected(std::string("missing field `kind`"));
    Result<MenuKind> parsed = menu_kind_from_name(**named);
    if (!parsed) return std::unexpected(parsed.error().message);
    wanted.kind = *parsed;
  }

  // Members are read in a fixed order and the first bad one ends the parse, so the page hears of
  // one error at a time. They are checked for every kind: a `checked` that is no boolean fails
  // even on an item that has no check mark.
  auto id = member<std::string>(object, "id");
  if (!id) return std::unexpected(id.error());
  wanted.id = std::move(*id);
  auto text = member<std::string>(object, "text");
  if (!text) return std::unexpected(text.error());
  wanted.text = std::move(*text);
  auto enabled = member<bool>(object, "enabled");
  if (!enabled) return std::unexpected(enabled.error());
  // An item is enabled unless told otherwise, and below it is unchecked unless told otherwise.
  wanted.enabled = enabled->value_or(true);
  auto accelerator = member<std::string>(object, "accelerator");
  if (!accelerator) return std::unexpected(accelerator.error());
  wanted.accelerator = std::move(*accelerator);
  auto checked = member<bool>(object, "checked");
  if (!checked) return std::unexpected(checked.error());
  wanted.checked = checked->value_or(false);
  if (auto icon = object.find("icon"); icon != object.end() && !icon->is_null()) {
    // Only the address is kept, so the icon is neither converted nor validated here, and `object`
    // must stay alive and unmoved while the item is in use.
    wanted.icon = &*icon;
  }

  if (wanted.kind == MenuKind::Predefined) {
    auto item = object.find("item");
    if (item == object.end() || item->is_null()) {
      return std::unexpected(std::string("missing field `item`"));
    }
    // Has to come after `text` is read: predefined_from builds the About text only when
    // wanted.text is still empty.
    auto predefined = predefined_from(*item, wanted);
    if (!predefined) return std::unexpected(predefined.error());
    wanted.predefined = *predefined;
  }
  if (kind_holds_items(wanted.kind)) {
    if (auto items = object.find("items"); items != object.end() && !items->is_null()) {
      // The item's own list lies one level below the item. A list under `options` is therefore
      // parsed at depth 1, while the list of items_argument starts at 0 and its submenus' lists
      // are at 1.
      auto parsed = parse_items(*items, depth + 1);
      if (!parsed) return std::unexpected(parsed.error());
      wanted.items = std::move(*parsed);
    }
  }
  return wanted;
}

std::expected<std::vector<ItemArgument>, std::string> parse_items(const json& value, int depth) {
  // This bounds the recursion between the two parsers. A list at depth kMaxMenuNesting is still
  // accepted; the next one down is refused before its elements are read.
  if (depth > kMaxMenuNesting) {
    return std::unexpected("items nest deeper than " + std::to_string(kMaxMenuNesting) + " levels");
  }
  if (!value.is_array()) {
    return std::unexpected("type must be array, but is " + std::string(value.type_name()));
  }
  std::vector<ItemArgument> items;
  items.reserve(value.size());
  for (const json& element : value) {
    // The JSON type tells the two forms apart: an array refers to an existing item, an object
    // describes a new one.
    if (element.is_array()) {
      Result<ItemReference> reference = parse_item_reference(element);
      if (!reference) return std::unexpected(reference.error().message);
      items.emplace_back(*reference);
      continue;
    }
    if (!element.is_object()) {
      return std::unexpected("expected [resource id, kind] or the object of a new item, found " +
                             std::string(element.type_name()));
    }
    // The depth is passed on unchanged, since the item belongs to this list; parse_new_item adds
    // one for the item's own list.
    ParsedItem wanted = parse_new_item(element, std::nullopt, depth);
    if (!wanted) return std::unexpected(wanted.error());
    // A nested item carries its handler as a member. For the outermost item the handler is a
    // separate command argument, which new_item_argument reads, so parse_new_item leaves the
    // member alone.
    if (auto handler = element.find("handler"); handler != element.end() && !handler->is_null()) {
      Result<std::uint32_t> channel = bridge::parse_channel_argument(*handler);
      if (!channel) return std::unexpected("field `handler`: " + channel.error().message);
      wanted->handler = *channel;
    }
    items.emplace_back(std::move(*wanted));
  }
  return items;
}

// Gives nullopt unless both coordinates are present and numeric; other members are ignored. No
// scaling happens here: `logical` is only recorded next to the numbers.
std::optional<MenuPosition> position_from(const json& value, bool logical) {
  if (!value.is_object()) return std::nullopt;
  auto x = value.find("x");
  auto y = value.find("y");
  if (x == value.end() || y == value.end() || !x->is_number() || !y->is_number()) {
    return std::nullopt;
  }
  return MenuPosition{x->get<double>(), y->get<double>(), logical};
}

}  // namespace

Result<ItemReference> parse_item_reference(const json& value) {
  // The size test must precede value[1], as indexing a const array past its end is undefined.
  if (!value.is_array() || value.size() != 2 || !value[1].is_string()) {
    return fail("expected [resource id, kind], found " + value.dump());
  }
  // Only the form is checked. Whether the id exists and fits the kind is settled when a table is
  // consulted, as menu_from_reference does through find_container.
  auto rid = bridge::detail::convert<app::ResourceId>(value[0]);
  if (!rid) return fail("resource id: " + rid.error());
  Result<MenuKind> kind = menu_kind_from_name(value[1].get_ref<const std::string&>());
  if (!kind) return std::unexpected(kind.error());
  return ItemReference{*rid, *kind};
}

Result<MenuKind> kind_argument(const bridge::Invocation& invocation) {
  Result<std::string> name = bridge::required_argument<std::string>(invocation, "kind");
  if (!name) return std::unexpected(name.error());
  Result<MenuKind> kind = menu_kind_from_name(*name);
  if (!kind) return fail(bridge::argument_error("kind", invocation.command, kind.error().message));
  return kind;
}

Result<NewItem> new_item_argument(const bridge::Invocation& invocation) {
  Result<MenuKind> kind = kind_argument(invocation);
  if (!kind) return std::unexpected(kind.error());
  Result<const json*> options =
      bridge::find_argument(invocation.command, invocation.body, "options");
  if (!options) return std::unexpected(options.error());
  // Static so that `given` can refer to it without a copy; it is constant, so all calls can share
  // it. Missing options thus parse like {} and every member takes its default.
  static const json no_options = json::object();
  const json& given = *options ? **options : no_options;
  // find on a value that is no object returns end, so options of a wrong type pass this test and
  // get their type error from parse_new_item.
  if (auto items = given.find("items"); items != given.end() && holds_too_many_entries(*items)) {
    return fail(bridge::too_many_menu_items_text());
  }
  ParsedItem wanted = parse_new_item(given, *kind, 0);
  if (!wanted) return fail(bridge::argument_error("options", invocation.command, wanted.error()));
  Result<const json*> handler =
      bridge::find_argument(invocation.command, invocation.body, "handler");
  if (!handler) return std::unexpected(handler.error());
  // A null pointer means the argument is absent, and the item is then left without a handler set
  // here.
  if (*handler) {
    Result<std::uint32_t> channel = bridge::parse_channel_argument(**handler);
    if (!channel) {
      return fail(bridge::argument_error("handler", invocation.command, channel.error().message));
    }
    wanted->handler = *channel;
  }
  return std::move(*wanted);
}

Result<std::vector<ItemArgument>> items_argument(const bridge::Invocation& invocation) {
  Result<const json*> items = bridge::required_value(invocation, "items");
  if (!items) return std::unexpected(items.error());
  // Refused before parsing and with the limit's own text, not wrapped as an argument error for
  // `items`.
  if (holds_too_many_entries(**items)) return fail(bridge::too_many_menu_items_text());
  auto parsed = parse_items(**items, 0);
  if (!parsed) return fail(bridge::argument_error("items", invocation.command, parsed.error()));
  return std::move(*parsed);
}

Result<ItemReference> reference_argument(const bridge::Invocation& invocation,
                                         std::string_view key) {
  Result<const json*> value = bridge::required_value(invocation, key);
  if (!value) return std::unexpected(value.error());
  Result<ItemReference> reference = parse_item_reference(**value);
  if (!reference) {
    return fail(bridge::argument_error(key, invocation.command, reference.error().message));
  }
  return reference;
}

// Absent is a success with an empty optional, unlike a malformed position, which fails. {"x": 10,
// "y": 20} and {"Physical": {"x": 10, "y": 20}} both give 10, 20 with logical false; the same
// under "Logical" gives logical true.
Result<std::optional<MenuPosition>> position_argument(const bridge::Invocation& invocation) {
  Result<const json*> found = bridge::find_argument(invocation.command, invocation.body, "at");
  if (!found) return std::unexpected(found.error());
  if (!*found) return std::optional<MenuPosition>();
  const json& value = **found;
  std::optional<MenuPosition> position;
  // The wrapper must be the only member; with a second one the value is read as a plain position
  // and needs its own x and y.
  if (value.is_object() && value.size() == 1 && value.contains("Physical")) {
    position = position_from(value["Physical"], false);
  } else if (value.is_object() && value.size() == 1 && value.contains("Logical")) {
    position = position_from(value["Logical"], true);
  } else {
    position = position_from(value, false);
  }
  if (!position) {
    return fail(bridge::argument_error(
        "at", invocation.command,
        "expected a position {x, y}, {Physical: {x, y}} or {Logical: {x, y}}, found " +
            value.dump()));
  }
  return position;
}

// An absent or empty label means the calling window. A given label is returned as it is, without
// checking that such a window exists.
Result<std::string> window_argument(const bridge::Invocation& invocation) {
  Result<std::optional<std::string>> label =
      bridge::optional_argument<std::string>(invocation, "window");
  if (!label) return std::unexpected(label.error());
  if (!*label || (*label)->empty()) return invocation.window_label;
  return std::move(**label);
}

Result<std::shared_ptr<NativeMenu>> menu_from_reference(const json& reference,
                                                        const app::ResourceTable& table,
                                                        std::string_view key,
                                                        std::string_view command) {
  Result<ItemReference> parsed = parse_item_reference(reference);
  if (!parsed) return fail(bridge::argument_error(key, command, parsed.error().message));
  // Tested before the table is asked, so a kind that holds no items gets this message whether or
  // not the id exists.
  if (!kind_holds_items(parsed->kind)) return fail(std::string(kUnexpectedMenuKind));
  Result<std::shared_ptr<MenuContainer>> menu = find_container(table, parsed->rid, parsed->kind);
  if (!menu) return std::unexpected(menu.error());
  // Converts the container pointer to its NativeMenu base. The result shares ownership, so the
  // menu stays alive for the caller even if its table entry goes.
  return std::shared_ptr<NativeMenu>(std::move(*menu));
}

}  // namespace keymoor::plugins

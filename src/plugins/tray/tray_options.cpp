/*
 * Decodes the page's JSON object into the TrayOptions that PageTrays::create consumes. Texts and
 * flags go through read, which rests on member to treat null as absent; icon and menu are resolved
 * through the resource table instead. Decoding stops at the first failure, so no half-filled
 * options get out, and members not asked for here are ignored.
 */
#include "plugins/tray/tray_options.h"

#include <optional>
#include <string>
#include <utility>

#include "bridge/dispatch/arguments.h"

namespace keymoor::plugins {
namespace {

constexpr std::string_view kKey = "options";

// The member `name` of the options, nullptr when it is absent or null.
const nlohmann::json* member(const nlohmann::json& options, std::string_view name) {
  auto found = options.find(name);
  if (found == options.end() || found->is_null()) return nullptr;
  return &*found;
}

// Keeps three outcomes apart: an error for a value that does not convert, an empty optional for an
// absent member, and the value itself. Callers can thus choose their own default without hiding a
// wrong type.
template <class T>
Result<std::optional<T>> read(const nlohmann::json& options, std::string_view name,
                              std::string_view command) {
  const nlohmann::json* value = member(options, name);
  if (value == nullptr) return std::optional<T>();
  auto converted = bridge::detail::convert<T>(*value);
  if (!converted) {
    return fail(bridge::argument_error(kKey, command,
                                       "member `" + std::string(name) + "`: " + converted.error()));
  }
  return std::optional<T>(std::move(*converted));
}

}  // namespace

Result<TrayOptions> tray_options_from_argument(const nlohmann::json& value,
                                               const app::ResourceTable& table,
                                               std::string_view command) {
  if (!value.is_object()) {
    return fail(bridge::argument_error(
        kKey, command, std::string("type must be object, but is ") + value.type_name()));
  }
  TrayOptions options;
  // The four targets share one type, so one loop serves them. An absent "id" stays empty, which
  // makes create pick an unused one.
  for (auto [name, into] :
       {std::pair{"id", &options.id}, std::pair{"tooltip", &options.tooltip},
        std::pair{"title", &options.title}, std::pair{"tempDirPath", &options.temp_dir_path}}) {
    auto text = read<std::string>(value, name, command);
    if (!text) return std::unexpected(text.error());
    *into = std::move(*text);
  }

  auto as_template = read<bool>(value, "iconAsTemplate", command);
  if (!as_template) return std::unexpected(as_template.error());
  options.icon_as_template = as_template->value_or(false);
  auto older = read<bool>(value, "menuOnLeftClick", command);
  if (!older) return std::unexpected(older.error());
  auto newer = read<bool>(value, "showMenuOnLeftClick", command);
  if (!newer) return std::unexpected(newer.error());
  // Both names are read first, so a malformed older one fails even when the newer decides. Newer
  // false with older true gives false; older false alone gives false; neither gives true.
  options.menu_on_left_click = newer->value_or(older->value_or(true));

  if (const nlohmann::json* icon = member(value, "icon")) {
    auto image = image_from_argument(*icon, table, kKey, command);
    if (!image) return std::unexpected(image.error());
    options.icon = std::move(*image);
  }
  if (const nlohmann::json* menu = member(value, "menu")) {
    auto found = menu_from_reference(*menu, table, kKey, command);
    if (!found) return std::unexpected(found.error());
    options.menu = std::move(*found);
  }
  return options;
}

}  // namespace keymoor::plugins

/*
 * Builds the permission catalogue from fixed tables of command names: every command of a plug-in
 * gets one permission that allows it and one that denies it, and a default set names some of the
 * allow permissions. The table rows only hold views into static arrays; permission_catalogue()
 * copies them into owning strings, so each call returns an independent map. Default sets and
 * permission keys are spelled by the same helper, which is what makes them match. The core entry
 * is built apart, since it only refers to the default sets of other entries.
 */
#include "bridge/permissions/permission_catalogue.h"

#include <algorithm>
#include <span>

namespace keymoor::bridge {
namespace {

// The commands that a plug-in defines, and those that its default set allows, in the set's
// order. The shell knows many more commands than the page may use; the catalogue lists them
// all so that a grant can only name permissions that exist.
struct PluginCommands {
  // The catalogue key, not the bare plug-in name that a command name carries: "core:path" here,
  // but "path" in "plugin:path|join".
  std::string_view key;
  std::span<const std::string_view> commands;
  // Has to be a subset of commands. plugin_permissions() does not check this, and a stray name
  // would surface only when a grant is resolved, as an unknown permission.
  std::span<const std::string_view> defaults;
};

constexpr std::string_view kAppCommands[] = {
    "app_hide", "app_show", "bridge_version", "bundle_type", "default_window_icon",
    "fetch_data_store_identifiers", "identifier", "name", "register_listener",
    "remove_data_store", "remove_listener", "set_app_theme", "set_dock_visibility", "version",
};
// The order is carried into the default set's vector, which operator== compares element by
// element, so a reordered list makes an unequal catalogue.
constexpr std::string_view kAppDefaults[] = {
    "bundle_type", "identifier", "name", "register_listener", "remove_listener",
    "bridge_version", "version",
};

constexpr std::string_view kEventCommands[] = {"emit", "emit_to", "listen", "unlisten"};

constexpr std::string_view kImageCommands[] = {"from_bytes", "from_path", "new", "rgba", "size"};

constexpr std::string_view kMenuCommands[] = {
    "append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new",
    "popup", "prepend", "remove", "remove_at", "set_accelerator", "set_as_app_menu",
    "set_as_help_menu_for_nsapp", "set_as_window_menu", "set_as_windows_menu_for_nsapp",
    "set_checked", "set_enabled", "set_icon", "set_text", "text",
};

constexpr std::string_view kPathCommands[] = {
    "basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
    "resolve_directory",
};

constexpr std::string_view kResourcesCommands[] = {"close"};

constexpr std::string_view kTrayCommands[] = {
    "get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_menu",
    "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip",
    "set_visible",
};

constexpr std::string_view kWebviewCommands[] = {
    "clear_all_browsing_data", "create_webview", "create_webview_window", "get_all_webviews",
    "internal_toggle_devtools", "print", "reparent", "set_webview_auto_resize",
    "set_webview_background_color", "set_webview_focus", "set_webview_position",
    "set_webview_size", "set_webview_zoom", "webview_close", "webview_hide",
    "webview_position", "webview_show", "webview_size",
};
// Four of the eighteen commands. The others, such as create_webview, need a permission of their
// own in the grant, here "core:webview:allow-create-webview".
constexpr std::string_view kWebviewDefaults[] = {
    "get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size",
};

constexpr std::string_view kWindowCommands[] = {
    "available_monitors", "center", "close", "create", "current_monitor", "cursor_position",
    "destroy", "get_all_windows", "hide", "inner_position", "inner_size",
    "internal_toggle_maximize", "is_always_on_top", "is_closable", "is_decorated", "is_enabled",
    "is_focused", "is_fullscreen", "is_maximizable", "is_maximized", "is_minimizable",
    "is_minimized", "is_resizable", "is_visible", "maximize", "minimize", "monitor_from_point",
    "outer_position", "outer_size", "primary_monitor", "request_user_attention",
    "scale_factor", "set_always_on_bottom", "set_always_on_top", "set_background_color",
    "set_badge_count", "set_badge_label", "set_closable", "set_content_protected",
    "set_cursor_grab", "set_cursor_icon", "set_cursor_position", "set_cursor_visible",
    "set_decorations", "set_effects", "set_enabled", "set_focus", "set_focusable",
    "set_fullscreen", "set_icon", "set_ignore_cursor_events", "set_max_size",
    "set_maximizable", "set_min_size", "set_minimizable", "set_overlay_icon", "set_position",
    "set_progress_bar", "set_resizable", "set_shadow", "set_simple_fullscreen", "set_size",
    "set_size_constraints", "set_skip_taskbar", "set_theme", "set_title",
    "set_title_bar_style", "set_visible_on_all_workspaces", "show", "start_dragging",
    "start_resize_dragging", "theme", "title", "toggle_maximize", "unmaximize", "unminimize",
};
// Apart from internal_toggle_maximize these only read state; close, set_title and the like stay
// out. Since "core:default" pulls this set in, a change here also has to be made in the command
// list of permission_table.cpp.
constexpr std::string_view kWindowDefaults[] = {
    "available_monitors", "current_monitor", "cursor_position", "get_all_windows",
    "inner_position", "inner_size", "internal_toggle_maximize", "is_always_on_top",
    "is_closable", "is_decorated", "is_enabled", "is_focused", "is_fullscreen",
    "is_maximizable", "is_maximized", "is_minimizable", "is_minimized", "is_resizable",
    "is_visible", "monitor_from_point", "outer_position", "outer_size", "primary_monitor",
    "scale_factor", "theme", "title",
};

constexpr std::string_view kShellCommands[] = {"execute", "kill", "open", "spawn", "stdin_write"};
// The core default set does not include this one, so a grant has to name the shell plug-in itself
// to reach even "open".
constexpr std::string_view kShellDefaults[] = {"open"};

// Where a default set allows every command of its plug-in, the command list serves as both.
constexpr PluginCommands kPlugins[] = {
    {"core:app", kAppCommands, kAppDefaults},
    {"core:event", kEventCommands, kEventCommands},
    {"core:image", kImageCommands, kImageCommands},
    {"core:menu", kMenuCommands, kMenuCommands},
    {"core:path", kPathCommands, kPathCommands},
    {"core:resources", kResourcesCommands, kResourcesCommands},
    {"core:tray", kTrayCommands, kTrayCommands},
    {"core:webview", kWebviewCommands, kWebviewDefaults},
    {"core:window", kWindowCommands, kWindowDefaults},
    {"shell", kShellCommands, kShellDefaults},
};

// The "core" key defines no command; its default set is the core plug-ins' default sets.
constexpr std::string_view kCoreDefaults[] = {
    "core:path:default", "core:event:default", "core:window:default",
    "core:webview:default", "core:app:default", "core:image:default",
    "core:resources:default", "core:menu:default", "core:tray:default",
};

// "allow-" and "is_absolute" give "allow-is-absolute". The replacement runs over the prefix too,
// so a prefix must not contain an underscore that matters. The spelling cannot be turned back
// reliably, which is why a permission also stores the command as written.
std::string permission_name(std::string_view prefix, std::string_view command) {
  std::string name(prefix);
  name += command;
  std::ranges::replace(name, '_', '-');
  return name;
}

PluginPermissions plugin_permissions(const PluginCommands& plugin) {
  PluginPermissions result;
  // Grants reach this set by its identifier, as in "core:path:default".
  result.default_set.identifier = "default";
  for (std::string_view command : plugin.defaults) {
    // Without a plug-in key the name is looked up in the plug-in that owns the set, so these names
    // need no qualification.
    result.default_set.permissions.push_back(allow_permission_name(command));
  }
  for (std::string_view command : plugin.commands) {
    std::string allow = allow_permission_name(command);
    std::string deny = deny_permission_name(command);
    // The map key repeats the identifier. As emplace keeps the first of two equal keys, two
    // commands of one plug-in must not differ only in "_" against "-".
    result.permissions.emplace(allow, Permission{allow, {std::string(command)}, {}});
    result.permissions.emplace(deny, Permission{deny, {}, {std::string(command)}});
  }
  return result;
}

}  // namespace

std::string allow_permission_name(std::string_view command) {
  return permission_name("allow-", command);
}

std::string deny_permission_name(std::string_view command) {
  return permission_name("deny-", command);
}

// The result is a view into the caller's characters and must not outlive them. The key "core"
// lacks the colon and comes back whole.
std::string_view plugin_of_key(std::string_view key) {
  constexpr std::string_view core_prefix = "core:";
  if (key.starts_with(core_prefix)) key.remove_prefix(core_prefix.size());
  return key;
}

PermissionCatalogue permission_catalogue() {
  PermissionCatalogue catalogue;
  // Its permissions map stays empty, so "core:default" resolves while any "core:allow-..." name is
  // unknown.
  PluginPermissions core;
  core.default_set.identifier = "default";
  core.default_set.permissions.assign(std::begin(kCoreDefaults), std::end(kCoreDefaults));
  catalogue.emplace("core", std::move(core));
  for (const PluginCommands& plugin : kPlugins) {
    // The row keys have to be distinct, because emplace would ignore a second row with the same
    // key.
    catalogue.emplace(std::string(plugin.key), plugin_permissions(plugin));
  }
  return catalogue;
}

}  // namespace keymoor::bridge

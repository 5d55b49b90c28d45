/*
 * Holds the matching rules of table entries and builds the program's fixed table straight from a
 * list of command names, without going through the catalogue. A call fits an entry when two
 * separate tests agree: the context accepts the page's origin, and the entry admits the window or
 * web view label. The equality operators compare patterns by their text, which allows this table
 * to be compared with one resolved from grants.
 */
#include "bridge/permissions/permission_table.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace keymoor::bridge {
namespace {

// Order and length count: the same patterns in another order are unequal, even though they would
// match the same labels.
bool same_patterns(const std::vector<WildcardPattern>& a, const std::vector<WildcardPattern>& b) {
  return std::ranges::equal(a, b, {}, &WildcardPattern::text, &WildcardPattern::text);
}

// An empty list matches nothing; it does not mean "no restriction".
bool any_matches(const std::vector<WildcardPattern>& patterns, std::string_view label) {
  return std::ranges::any_of(patterns,
                             [label](const WildcardPattern& p) { return p.matches(label); });
}

// What the page of the service origin may call in the window "main": the default permission
// sets of the nine core plug-ins and the shell plug-in's open permission, resolved against the
// permission catalogue. Kept in byte order, the order of the table itself; a unit test holds
// it equal to the resolution of that grant.
constexpr std::array<std::string_view, 89> kAdmittedCommands = {
    "plugin:app|bridge_version",
    "plugin:app|bundle_type",
    "plugin:app|identifier",
    "plugin:app|name",
    "plugin:app|register_listener",
    "plugin:app|remove_listener",
    "plugin:app|version",
    "plugin:event|emit",
    "plugin:event|emit_to",
    "plugin:event|listen",
    "plugin:event|unlisten",
    "plugin:image|from_bytes",
    "plugin:image|from_path",
    "plugin:image|new",
    "plugin:image|rgba",
    "plugin:image|size",
    "plugin:menu|append",
    "plugin:menu|create_default",
    "plugin:menu|get",
    "plugin:menu|insert",
    "plugin:menu|is_checked",
    "plugin:menu|is_enabled",
    "plugin:menu|items",
    "plugin:menu|new",
    "plugin:menu|popup",
    "plugin:menu|prepend",
    "plugin:menu|remove",
    "plugin:menu|remove_at",
    "plugin:menu|set_accelerator",
    "plugin:menu|set_as_app_menu",
    "plugin:menu|set_as_help_menu_for_nsapp",
    "plugin:menu|set_as_window_menu",
    "plugin:menu|set_as_windows_menu_for_nsapp",
    "plugin:menu|set_checked",
    "plugin:menu|set_enabled",
    "plugin:menu|set_icon",
    "plugin:menu|set_text",
    "plugin:menu|text",
    "plugin:path|basename",
    "plugin:path|dirname",
    "plugin:path|extname",
    "plugin:path|is_absolute",
    "plugin:path|join",
    "plugin:path|normalize",
    "plugin:path|resolve",
    "plugin:path|resolve_directory",
    "plugin:resources|close",
    "plugin:shell|open",
    "plugin:tray|get_by_id",
    "plugin:tray|new",
    "plugin:tray|remove_by_id",
    "plugin:tray|set_icon",
    "plugin:tray|set_icon_as_template",
    "plugin:tray|set_menu",
    "plugin:tray|set_show_menu_on_left_click",
    "plugin:tray|set_temp_dir_path",
    "plugin:tray|set_title",
    "plugin:tray|set_tooltip",
    "plugin:tray|set_visible",
    "plugin:webview|get_all_webviews",
    "plugin:webview|internal_toggle_devtools",
    "plugin:webview|webview_position",
    "plugin:webview|webview_size",
    "plugin:window|available_monitors",
    "plugin:window|current_monitor",
    "plugin:window|cursor_position",
    "plugin:window|get_all_windows",
    "plugin:window|inner_position",
    "plugin:window|inner_size",
    "plugin:window|internal_toggle_maximize",
    "plugin:window|is_always_on_top",
    "plugin:window|is_closable",
    "plugin:window|is_decorated",
    "plugin:window|is_enabled",
    "plugin:window|is_focused",
    "plugin:window|is_fullscreen",
    "plugin:window|is_maximizable",
    "plugin:window|is_maximized",
    "plugin:window|is_minimizable",
    "plugin:window|is_minimized",
    "plugin:window|is_resizable",
    "plugin:window|is_visible",
    "plugin:window|monitor_from_point",
    "plugin:window|outer_position",
    "plugin:window|outer_size",
    "plugin:window|primary_monitor",
    "plugin:window|scale_factor",
    "plugin:window|theme",
    "plugin:window|title",
};

constexpr std::string_view kMainWindow = "main";

}  // namespace

// Local and remote never cross: a local page fails a remote context even if the pattern would
// match any text, and a remote page fails the local context whatever its URL.
bool ExecutionContext::matches(const PageOrigin& origin) const {
  if (is_local()) return origin.is_local();
  return !origin.is_local() && remote_url->matches(origin.url);
}

bool operator==(const ExecutionContext& a, const ExecutionContext& b) {
  // Settles every case with a local side, so the pattern texts below are read only when both
  // contexts are remote.
  if (a.is_local() || b.is_local()) return a.is_local() == b.is_local();
  return a.remote_url->text() == b.remote_url->text();
}

// One match is enough: a window pattern admits a web view whose own label is not listed, and a web
// view pattern admits it in any window. With both lists empty nobody is admitted. The page's
// origin is not looked at here; that is the part of ExecutionContext::matches.
bool PermissionEntry::admits(std::string_view window_label, std::string_view webview_label) const {
  return any_matches(webviews, webview_label) || any_matches(windows, window_label);
}

bool operator==(const PermissionEntry& a, const PermissionEntry& b) {
  return a.context == b.context && same_patterns(a.windows, b.windows) &&
         same_patterns(a.webviews, b.webviews) && a.scope == b.scope;
}

// Gives the same result as resolving shipped_grant() against the shipped catalogue, so the grant,
// the default sets and the command list have to change together. The denied table stays empty.
PermissionTable resolved_permission_table() {
  Result<WildcardPattern> main_window = WildcardPattern::compile(kMainWindow);
  // A literal label always compiles; anything else is a fault of this file.
  if (!main_window) std::abort();
  // Mirrors the one entry that the shipped grant produces per command: local pages, the window
  // pattern, no web view patterns and no scope.
  const PermissionEntry entry{ExecutionContext::local(), {*main_window}, {}, std::nullopt};

  PermissionTable table;
  // The array's length is fixed at 89, the 88 core defaults and the shell's open. If a name is
  // removed without lowering that number, the last element becomes an empty view and enters the
  // table as a command without a name.
  for (std::string_view command : kAdmittedCommands) {
    // Each command gets its own copy of the entry, in a list of one.
    table.allowed.emplace(std::string(command), std::vector<PermissionEntry>{entry});
  }
  return table;
}

}  // namespace keymoor::bridge

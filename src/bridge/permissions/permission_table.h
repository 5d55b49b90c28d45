#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge/permissions/permission_origin.h"
#include "support/wildcard.h"

// The resolved permission table: which command names admit which callers.
namespace keymoor::bridge {

// Local, or remote pages whose URL matches a pattern. Remote patterns are wildcard patterns
// over the whole page URL as the bridge message carried it ("https://*.example.com/*").
struct ExecutionContext {
  std::optional<WildcardPattern> remote_url;  // absent: local pages only

  static ExecutionContext local() { return {}; }
  bool is_local() const { return !remote_url.has_value(); }
  bool matches(const PageOrigin& origin) const;
  friend bool operator==(const ExecutionContext& a, const ExecutionContext& b);
};

// One way in which a command is admitted: for pages of `context`, in a window whose label
// matches one of `windows` or a web view whose label matches one of `webviews`.
struct PermissionEntry {
  ExecutionContext context;
  std::vector<WildcardPattern> windows;
  std::vector<WildcardPattern> webviews;
  std::optional<std::uint64_t> scope;  // key into PermissionTable::command_scopes

  // Web view patterns are tried first; either kind of match admits the caller.
  bool admits(std::string_view window_label, std::string_view webview_label) const;
  friend bool operator==(const PermissionEntry& a, const PermissionEntry& b);
};

struct ScopeValues {
  std::vector<nlohmann::json> allow;
  std::vector<nlohmann::json> deny;
  friend bool operator==(const ScopeValues&, const ScopeValues&) = default;
};

// Keyed by the whole command name ("plugin:window|title"), compared byte for byte.
using CommandEntries = std::map<std::string, std::vector<PermissionEntry>, std::less<>>;

struct PermissionTable {
  CommandEntries allowed;
  CommandEntries denied;
  std::map<std::uint64_t, ScopeValues> command_scopes;
  // By plug-in name; "__app-acl__" holds the application's own commands.
  std::map<std::string, ScopeValues, std::less<>> global_scopes;

  friend bool operator==(const PermissionTable&, const PermissionTable&) = default;
};

// The shipped table: 89 command names, each with one local entry for the window "main".
PermissionTable resolved_permission_table();

}  // namespace keymoor::bridge

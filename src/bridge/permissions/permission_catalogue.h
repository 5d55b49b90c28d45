#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// The permissions that each plug-in defines, from which grants are resolved into the table.
namespace keymoor::bridge {

// Allows and denies commands of its own plug-in, named without the "plugin:" prefix.
struct Permission {
  std::string identifier;  // "allow-is-absolute"
  std::vector<std::string> allow;
  std::vector<std::string> deny;
  friend bool operator==(const Permission&, const Permission&) = default;
};

// Names permissions and other sets: either of the own plug-in ("allow-open") or, qualified by
// a plug-in key, of any plug-in ("core:path:default").
struct PermissionSet {
  std::string identifier;
  std::vector<std::string> permissions;
  friend bool operator==(const PermissionSet&, const PermissionSet&) = default;
};

struct PluginPermissions {
  PermissionSet default_set;  // identifier "default"
  std::map<std::string, Permission, std::less<>> permissions;
  std::map<std::string, PermissionSet, std::less<>> sets;
  friend bool operator==(const PluginPermissions&, const PluginPermissions&) = default;
};

// By plug-in key: "core" (sets only), "core:app" ... "core:window" and "shell". A key's commands
// belong to the plug-in named by the key without its "core:" prefix.
using PermissionCatalogue = std::map<std::string, PluginPermissions, std::less<>>;

// "allow-" / "deny-" + the command with every "_" written as "-".
std::string allow_permission_name(std::string_view command);
std::string deny_permission_name(std::string_view command);

// The plug-in whose commands a catalogue key holds: "core:window" → "window", "shell" itself.
std::string_view plugin_of_key(std::string_view key);

// The shipped catalogue: 164 commands with an allow and a deny permission each, and the
// default sets.
PermissionCatalogue permission_catalogue();

}  // namespace keymoor::bridge

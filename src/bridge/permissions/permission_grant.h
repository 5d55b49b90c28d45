#pragma once

#include <string>
#include <vector>

#include "bridge/permissions/permission_catalogue.h"
#include "bridge/permissions/permission_table.h"
#include "support/error.h"

// A grant of permissions to windows and web views, and its resolution into a permission table.
namespace keymoor::bridge {

struct PermissionGrant {
  std::vector<std::string> windows;   // window label patterns
  std::vector<std::string> webviews;  // web view label patterns
  bool local = true;                    // admits local pages
  std::vector<std::string> remote_urls;  // admits remote pages whose URL matches one of these
  // Fully qualified: plug-in key + ":" + permission or set ("core:default", "shell:allow-open").
  std::vector<std::string> permissions;
};

// What the shipped program grants: to the window "main", for local pages, the default sets of
// the nine core plug-ins and the shell plug-in's open permission.
PermissionGrant shipped_grant();

// Resolves `grants` against `catalogue`: every command that a granted permission allows (or
// denies) gets one entry per grant and execution context in the allowed (or denied) table.
// Fails for a name the catalogue does not define, a set that names itself, or a pattern that
// does not compile.
Result<PermissionTable> resolve_grants(const PermissionCatalogue& catalogue,
                                       const std::vector<PermissionGrant>& grants);

}  // namespace keymoor::bridge

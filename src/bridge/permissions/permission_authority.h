#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bridge/permissions/permission_catalogue.h"
#include "bridge/permissions/permission_command_name.h"
#include "bridge/permissions/permission_origin.h"
#include "bridge/permissions/permission_table.h"
#include "support/error.h"
#include "support/url.h"

// The permission check that every bridge message passes before its command runs.
namespace keymoor::bridge {

struct PermissionData {
  PermissionCatalogue catalogue;  // kept for reference; the check never reads it
  PermissionTable table;
  bool app_permissions = false;  // the application defines permissions for its own commands
};

// The shipped catalogue, the resolved table and the flag off.
PermissionData shipped_permission_data();

// What the check hands to dispatch.
struct AdmittedCommand {
  CommandName name;
  // The entries that admitted the caller, copied. Empty when the command was let through
  // without an entry: an application command while the flag is off, or the channel fetch
  // command.
  std::vector<PermissionEntry> entries;
};

// Holds the permission data for the whole run. The data never changes after construction; the
// lock is taken for the lookup alone, never while a command runs or a reply is sent.
class PermissionAuthority {
 public:
  PermissionAuthority(PermissionData data, LocalPageTest local_test);
  PermissionAuthority(const PermissionAuthority&) = delete;
  PermissionAuthority& operator=(const PermissionAuthority&) = delete;

  // The permission check for a message naming `command`, sent by the page at `page_url` in the
  // window `window_label` and web view `webview_label`. Refuses a plug-in command that no
  // entry admits with "Command " + command + " not allowed by ACL"; everything else goes on to
  // dispatch, which answers CommandName::not_found_text() when nobody handles the command.
  // Callable from any thread.
  Result<AdmittedCommand> check(std::string_view command, std::string_view window_label,
                                std::string_view webview_label, std::string_view page_url) const;

  // The local test alone. The last answer is remembered: every call of a document names the
  // same page, and parsing its address was the largest single cost of a check.
  PageOrigin classify(std::string_view page_url) const;

  // The entries that admit the caller to `command`, in table order; nothing when a denied
  // entry for the origin exists, when the table has no such command, or when no entry admits
  // the origin and one of the labels.
  std::optional<std::vector<PermissionEntry>> resolve_access(std::string_view command,
                                                             std::string_view window_label,
                                                             std::string_view webview_label,
                                                             const PageOrigin& origin) const;

  // Never changes after construction, so reading it needs no lock.
  const PermissionData& data() const { return data_; }

 private:
  std::optional<std::vector<PermissionEntry>> resolve_locked(std::string_view command,
                                                             std::string_view window_label,
                                                             std::string_view webview_label,
                                                             const PageOrigin& origin) const;

  mutable std::shared_mutex mutex_;
  const PermissionData data_;
  const LocalPageTest local_test_;
  mutable std::mutex last_page_mutex_;
  mutable std::optional<std::pair<std::string, PageOrigin>> last_page_;
};

// The shipped authority: the shipped data, and the local test with `frontend_location` as the
// base and the shell's own protocol served at `own_protocol_origin` ("http://bridge.localhost"
// on Windows, "bridge://localhost" where the engine hosts custom schemes itself).
Result<std::unique_ptr<PermissionAuthority>> shipped_permission_authority(
    std::string_view own_protocol_origin, const url::Url& frontend_location);

}  // namespace keymoor::bridge

/*
 * Decides whether a page may run a command. The page address is classed as local or remote, the
 * full command name is looked up among the denials and then the allowances, and the caller gets
 * either a refusal or the split name with the entries that admitted it. Both public lookups go
 * through resolve_locked, which expects its caller to hold mutex_. The remembered page has its own
 * mutex, and the two are never held together.
 */
#include "bridge/permissions/permission_authority.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "bridge/channels/channel.h"

namespace keymoor::bridge {
namespace {

// Channel data is fetched by id after an admitted command sent it, so the fetch itself is
// never refused.

}  // namespace

PermissionData shipped_permission_data() {
  return {permission_catalogue(), resolved_permission_table(), false};
}

PermissionAuthority::PermissionAuthority(PermissionData data, LocalPageTest local_test)
    : data_(std::move(data)), local_test_(std::move(local_test)) {}

Result<AdmittedCommand> PermissionAuthority::check(std::string_view command,
                                                   std::string_view window_label,
                                                   std::string_view webview_label,
                                                   std::string_view page_url) const {
  const PageOrigin origin = classify(page_url);
  std::optional<std::vector<PermissionEntry>> entries;
  bool app_permissions = false;
  {
    std::shared_lock lock(mutex_);
    entries = resolve_locked(command, window_label, webview_label, origin);
    app_permissions = data_.app_permissions;
  }

  // With app_permissions off, "save" passes even without entries, while "plugin:shell|open" needs
  // at least one.
  CommandName name = CommandName::parse(command);
  // The lookup used the whole name, so "plugin:shell|open|x" is not "plugin:shell|open".
  if ((name.is_plugin_command || app_permissions) && command != channel_fetch_command &&
      !entries) {
    return fail(not_allowed_text(command));
  }
  AdmittedCommand admitted{std::move(name), {}};
  if (entries) admitted.entries = std::move(*entries);
  return admitted;
}

PageOrigin PermissionAuthority::classify(std::string_view page_url) const {
  {
    std::lock_guard lock(last_page_mutex_);
    if (last_page_ && last_page_->first == page_url) return last_page_->second;
  }
  // Parsing runs with the mutex released, so other threads are not held up by it. Two threads may
  // then class the same address twice, which is harmless because local_test_ is const; the later
  // one's page is the one remembered.
  PageOrigin origin = local_test_.classify(page_url);
  std::lock_guard lock(last_page_mutex_);
  last_page_.emplace(std::string(page_url), origin);
  return origin;
}

std::optional<std::vector<PermissionEntry>> PermissionAuthority::resolve_access(
    std::string_view command, std::string_view window_label, std::string_view webview_label,
    const PageOrigin& origin) const {
  std::shared_lock lock(mutex_);
  return resolve_locked(command, window_label, webview_label, origin);
}

std::optional<std::vector<PermissionEntry>> PermissionAuthority::resolve_locked(
    std::string_view command, std::string_view window_label, std::string_view webview_label,
    const PageOrigin& origin) const {
  // A denial for the origin wins whatever the labels.
  if (const auto denied = data_.table.denied.find(command); denied != data_.table.denied.end()) {
    const bool denies = std::ranges::any_of(
        denied->second, [&](const PermissionEntry& e) { return e.context.matches(origin); });
    if (denies) return std::nullopt;
  }
  const auto allowed = data_.table.allowed.find(command);
  if (allowed == data_.table.allowed.end()) return std::nullopt;
  std::vector<PermissionEntry> admitting;
  for (const PermissionEntry& entry : allowed->second) {
    if (entry.context.matches(origin) && entry.admits(window_label, webview_label)) {
      admitting.push_back(entry);
    }
  }
  // An empty list is turned into nothing, so a returned value holds at least one entry and check
  // can test for presence alone.
  if (admitting.empty()) return std::nullopt;
  return admitting;
}

Result<std::unique_ptr<PermissionAuthority>> shipped_permission_authority(
    std::string_view own_protocol_origin, const url::Url& frontend_location) {
  // An origin that does not parse or has no host name ends here with the error, before any
  // authority exists.
  Result<LocalPageTest> local_test = LocalPageTest::create(own_protocol_origin, frontend_location);
  if (!local_test) return std::unexpected(local_test.error());
  return std::make_unique<PermissionAuthority>(shipped_permission_data(), std::move(*local_test));
}

}  // namespace keymoor::bridge

/*
 * Turns grants into the table of who may call which command. For each grant an Expander walks the
 * catalogue depth first and collects the single permissions behind the named sets; the grant's
 * windows, web views and page origins become entries, and each distinct command receives them all.
 * Names are expanded before patterns are compiled, so an unknown permission is reported ahead of a
 * bad pattern. All grants add to one table in their order, and the first failure ends the run
 * without a table.
 */
#include "bridge/permissions/permission_grant.h"

#include <algorithm>
#include <set>
#include <string_view>
#include <utility>

namespace keymoor::bridge {
namespace {

// Both views point into the text that was split and last only as long as it does.
struct QualifiedName {
  std::string_view key;
  std::string_view name;
};

// The key is everything before the last ":", since keys themselves hold one ("core:path").
std::optional<QualifiedName> split_qualified(std::string_view identifier) {
  // "core:path:default" splits into "core:path" and "default". "allow-open" gives no result, which
  // a set takes as its own plug-in and a grant rejects.
  const std::size_t colon = identifier.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  return QualifiedName{identifier.substr(0, colon), identifier.substr(colon + 1)};
}

std::string qualified(std::string_view key, std::string_view name) {
  return std::string(key) + ":" + std::string(name);
}

// A permission reached through the grant, with the key of the plug-in that defines it.
struct ReachedPermission {
  std::string_view key;
  const Permission* permission = nullptr;
};

// Keeps views and pointers into the catalogue, which must outlive it. After a failed expand,
// open_sets_ still holds the sets that were open, so the instance is not to be used again.
class Expander {
 public:
  explicit Expander(const PermissionCatalogue& catalogue) : catalogue_(catalogue) {}

  // Calls itself through expand_set: "core:default" leads to "core:path:default", that to
  // "allow-basename" under "core:path", which lands in reached_. The default set is tried first,
  // then permissions, then other sets, so a name used twice resolves in that order.
  Status expand(std::string_view key, std::string_view name) {
    const auto plugin = catalogue_.find(key);
    if (plugin == catalogue_.end()) {
      return fail("unknown permission `" + qualified(key, name) + "`");
    }
    const PermissionSet* set = nullptr;
    if (name == plugin->second.default_set.identifier) {
      set = &plugin->second.default_set;
    } else if (const auto p = plugin->second.permissions.find(name);
               p != plugin->second.permissions.end()) {
      // Stores the map's own key, which lives as long as the catalogue, and not the parameter,
      // whose text belongs to the caller.
      reached_.push_back({plugin->first, &p->second});
      return {};
    } else if (const auto s = plugin->second.sets.find(name); s != plugin->second.sets.end()) {
      set = &s->second;
    } else {
      return fail("unknown permission `" + qualified(key, name) + "`");
    }
    return expand_set(plugin->first, *set);
  }

  const std::vector<ReachedPermission>& reached() const { return reached_; }

 private:
  Status expand_set(std::string_view key, const PermissionSet& set) {
    std::string id = qualified(key, set.identifier);
    // open_sets_ is the path from the granted name down to this set, not a record of all visited
    // sets. A set met on two separate branches is expanded twice, while one that contains itself
    // fails here and would otherwise recurse without end.
    if (std::ranges::find(open_sets_, id) != open_sets_.end()) {
      return fail("permission set `" + id + "` includes itself");
    }
    open_sets_.push_back(std::move(id));
    for (const std::string& member : set.permissions) {
      const std::optional<QualifiedName> q = split_qualified(member);
      Status status = q ? expand(q->key, q->name) : expand(key, member);
      if (!status) return status;
    }
    open_sets_.pop_back();
    return {};
  }

  const PermissionCatalogue& catalogue_;
  std::vector<std::string> open_sets_;
  std::vector<ReachedPermission> reached_;
};

// "core:path" and "join" give "plugin:path|join", the full name by which the table is keyed.
std::string full_command_name(std::string_view key, std::string_view command) {
  return "plugin:" + std::string(plugin_of_key(key)) + "|" + std::string(command);
}

Result<std::vector<WildcardPattern>> compile_all(const std::vector<std::string>& patterns) {
  std::vector<WildcardPattern> compiled;
  for (const std::string& text : patterns) {
    Result<WildcardPattern> pattern = WildcardPattern::compile(text);
    if (!pattern) return std::unexpected(pattern.error());
    compiled.push_back(std::move(*pattern));
  }
  return compiled;
}

Result<std::vector<ExecutionContext>> contexts_of(const PermissionGrant& grant) {
  Result<std::vector<WildcardPattern>> remote = compile_all(grant.remote_urls);
  if (!remote) return std::unexpected(remote.error());
  std::vector<ExecutionContext> contexts;
  if (grant.local) contexts.push_back(ExecutionContext::local());
  for (WildcardPattern& pattern : *remote) contexts.push_back({std::move(pattern)});
  return contexts;
}

// Adds one entry per context for each command, a command named twice in the grant once.
void add_entries(CommandEntries& table, const std::vector<std::string>& commands,
                 const std::vector<PermissionEntry>& entries) {
  if (entries.empty()) return;  // a grant without an execution context admits nobody
  for (const std::string& command : commands) {
    // Creates the list on first use; a later grant for the same command appends to it, so entries
    // of several grants stand side by side.
    std::vector<PermissionEntry>& list = table[command];
    list.insert(list.end(), entries.begin(), entries.end());
  }
}

Status resolve_grant(const PermissionCatalogue& catalogue, const PermissionGrant& grant,
                     PermissionTable& table) {
  Expander expander(catalogue);
  for (const std::string& identifier : grant.permissions) {
    const std::optional<QualifiedName> q = split_qualified(identifier);
    if (!q) return fail("permission `" + identifier + "` names no plug-in");
    Status status = expander.expand(q->key, q->name);
    if (!status) return status;
  }

  Result<std::vector<WildcardPattern>> windows = compile_all(grant.windows);
  if (!windows) return std::unexpected(windows.error());
  Result<std::vector<WildcardPattern>> webviews = compile_all(grant.webviews);
  if (!webviews) return std::unexpected(webviews.error());
  Result<std::vector<ExecutionContext>> contexts = contexts_of(grant);
  if (!contexts) return std::unexpected(contexts.error());

  std::vector<PermissionEntry> entries;
  for (ExecutionContext& context : *contexts) {
    // The patterns are copied into every entry: local pages plus two remote URLs make three
    // entries with the same windows and web views.
    entries.push_back({std::move(context), *windows, *webviews, std::nullopt});
  }

  std::vector<std::string> allowed;
  std::vector<std::string> denied;
  std::set<std::string, std::less<>> seen_allowed;
  std::set<std::string, std::less<>> seen_denied;
  for (const ReachedPermission& reached : expander.reached()) {
    for (const std::string& command : reached.permission->allow) {
      std::string name = full_command_name(reached.key, command);
      // insert copies the name, so it can still be moved afterwards. The set filters repeats and
      // the vector keeps the order in which commands were first reached.
      if (seen_allowed.insert(name).second) allowed.push_back(std::move(name));
    }
    for (const std::string& command : reached.permission->deny) {
      std::string name = full_command_name(reached.key, command);
      if (seen_denied.insert(name).second) denied.push_back(std::move(name));
    }
  }
  // Everything that can fail has been done by now, so a failing grant adds nothing. A command both
  // allowed and denied enters both tables; no precedence is settled here.
  add_entries(table.allowed, allowed, entries);
  add_entries(table.denied, denied, entries);
  return {};
}

}  // namespace

// There are no web view patterns, so the window label decides alone. One context means one entry
// for each command.
PermissionGrant shipped_grant() {
  PermissionGrant grant;
  grant.windows = {"main"};
  grant.local = true;
  grant.permissions = {"core:default", "shell:allow-open"};
  return grant;
}

Result<PermissionTable> resolve_grants(const PermissionCatalogue& catalogue,
                                       const std::vector<PermissionGrant>& grants) {
  PermissionTable table;
  for (const PermissionGrant& grant : grants) {
    Status status = resolve_grant(catalogue, grant, table);
    if (!status) return std::unexpected(status.error());
  }
  return table;
}

}  // namespace keymoor::bridge

#include "bridge/permissions/permission_table.h"
#include "bridge/permissions/permission_authority.h"
#include "bridge/permissions/permission_catalogue.h"
#include "bridge/permissions/permission_grant.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace keymoor::bridge {
namespace {

PermissionEntry local_entry(std::vector<std::string_view> windows) {
  PermissionEntry e;
  for (std::string_view w : windows) e.windows.push_back(*WildcardPattern::compile(w));
  return e;
}

TEST(PermissionCatalogue, DefinesAnAllowAndADenyPermissionPerCommand) {
  const PermissionCatalogue catalogue = permission_catalogue();
  const std::map<std::string, std::size_t, std::less<>> commands_per_key = {
      {"core", 0},        {"core:app", 14},      {"core:event", 4}, {"core:image", 5},
      {"core:menu", 22},  {"core:path", 8},      {"core:resources", 1},
      {"core:tray", 11},  {"core:webview", 18},  {"core:window", 76}, {"shell", 5},
  };
  ASSERT_EQ(catalogue.size(), commands_per_key.size());
  std::size_t commands = 0;
  std::size_t permissions = 0;
  for (const auto& [key, plugin] : catalogue) {
    SCOPED_TRACE(key);
    ASSERT_TRUE(commands_per_key.contains(key));
    EXPECT_EQ(plugin.default_set.identifier, "default");
    EXPECT_TRUE(plugin.sets.empty());
    std::size_t allows = 0;
    for (const auto& [id, permission] : plugin.permissions) {
      SCOPED_TRACE(id);
      EXPECT_EQ(permission.identifier, id);
      ASSERT_EQ(permission.allow.size() + permission.deny.size(), 1U);
      if (!permission.allow.empty()) {
        ++allows;
        const std::string& command = permission.allow.front();
        EXPECT_EQ(id, allow_permission_name(command));
        // Its partner denies the same command.
        const auto deny = plugin.permissions.find(deny_permission_name(command));
        ASSERT_NE(deny, plugin.permissions.end());
        EXPECT_EQ(deny->second.deny, std::vector<std::string>{command});
      }
    }
    EXPECT_EQ(allows, commands_per_key.at(key));
    EXPECT_EQ(plugin.permissions.size(), 2 * allows);
    commands += allows;
    permissions += plugin.permissions.size();
    // Every member of a plug-in's own default set is one of its allow permissions.
    if (key != "core") {
      for (const std::string& member : plugin.default_set.permissions) {
        SCOPED_TRACE(member);
        ASSERT_TRUE(plugin.permissions.contains(member));
        EXPECT_FALSE(plugin.permissions.at(member).allow.empty());
      }
    }
  }
  EXPECT_EQ(commands, 164U);
  EXPECT_EQ(permissions, 328U);
}

TEST(PermissionCatalogue, DefaultSetsInTheirOrder) {
  const PermissionCatalogue catalogue = permission_catalogue();
  EXPECT_EQ(catalogue.at("core").default_set.permissions,
            (std::vector<std::string>{"core:path:default", "core:event:default",
                                      "core:window:default", "core:webview:default",
                                      "core:app:default", "core:image:default",
                                      "core:resources:default", "core:menu:default",
                                      "core:tray:default"}));
  EXPECT_EQ(catalogue.at("core:app").default_set.permissions,
            (std::vector<std::string>{"allow-bundle-type", "allow-identifier", "allow-name",
                                      "allow-register-listener", "allow-remove-listener",
                                      "allow-bridge-version", "allow-version"}));
  EXPECT_EQ(catalogue.at("core:webview").default_set.permissions,
            (std::vector<std::string>{"allow-get-all-webviews", "allow-internal-toggle-devtools",
                                      "allow-webview-position", "allow-webview-size"}));
  EXPECT_EQ(catalogue.at("shell").default_set.permissions,
            std::vector<std::string>{"allow-open"});
  EXPECT_EQ(catalogue.at("core:window").default_set.permissions.size(), 26U);
  EXPECT_EQ(catalogue.at("core:path").default_set.permissions.front(), "allow-basename");
}

TEST(PermissionCatalogue, PermissionNamesUseDashes) {
  EXPECT_EQ(allow_permission_name("is_absolute"), "allow-is-absolute");
  EXPECT_EQ(deny_permission_name("set_as_windows_menu_for_nsapp"),
            "deny-set-as-windows-menu-for-nsapp");
  EXPECT_EQ(allow_permission_name("open"), "allow-open");
  EXPECT_EQ(plugin_of_key("core:window"), "window");
  EXPECT_EQ(plugin_of_key("shell"), "shell");
}

TEST(PermissionTable, IsTheResolutionOfTheShippedGrant) {
  const Result<PermissionTable> resolved =
      resolve_grants(permission_catalogue(), {shipped_grant()});
  ASSERT_TRUE(resolved.has_value()) << resolved.error().message;
  const PermissionTable table = resolved_permission_table();
  EXPECT_EQ(table, *resolved);
  // Name by name, so that a difference is readable.
  std::vector<std::string> shipped_names;
  std::vector<std::string> resolved_names;
  for (const auto& [name, entries] : table.allowed) shipped_names.push_back(name);
  for (const auto& [name, entries] : resolved->allowed) resolved_names.push_back(name);
  EXPECT_EQ(shipped_names, resolved_names);
}

TEST(PermissionTable, HoldsOneLocalMainEntryForEachOf89Names) {
  const PermissionData data = shipped_permission_data();
  const PermissionTable& table = data.table;
  EXPECT_FALSE(data.app_permissions);
  EXPECT_TRUE(table.denied.empty());
  EXPECT_TRUE(table.command_scopes.empty());
  EXPECT_TRUE(table.global_scopes.empty());
  ASSERT_EQ(table.allowed.size(), 89U);

  std::map<std::string, std::size_t, std::less<>> per_plugin;
  for (const auto& [name, entries] : table.allowed) {
    SCOPED_TRACE(name);
    const CommandName parsed = CommandName::parse(name);
    ASSERT_TRUE(parsed.is_plugin_command);
    ++per_plugin[parsed.plugin];
    ASSERT_EQ(entries.size(), 1U);
    const PermissionEntry& entry = entries.front();
    EXPECT_TRUE(entry.context.is_local());
    ASSERT_EQ(entry.windows.size(), 1U);
    EXPECT_EQ(entry.windows.front().text(), "main");
    EXPECT_TRUE(entry.webviews.empty());
    EXPECT_EQ(entry.scope, std::nullopt);
  }
  EXPECT_EQ(per_plugin, (std::map<std::string, std::size_t, std::less<>>{
                            {"app", 7}, {"event", 4}, {"image", 5}, {"menu", 22}, {"path", 8},
                            {"resources", 1}, {"shell", 1}, {"tray", 11}, {"webview", 4},
                            {"window", 26}}));
  for (std::string_view name :
       {"plugin:window|title", "plugin:shell|open", "plugin:app|bridge_version"}) {
    EXPECT_TRUE(table.allowed.contains(name)) << name;
  }
  for (std::string_view name : {"plugin:window|set_title", "plugin:shell|execute"}) {
    EXPECT_FALSE(table.allowed.contains(name)) << name;
  }
}

TEST(ResolveGrants, ResolvesSetsDeniesAndSeveralGrants) {
  const PermissionCatalogue catalogue = permission_catalogue();
  PermissionGrant open_grant{{"main"}, {}, true, {}, {"shell:default", "shell:allow-open"}};
  PermissionGrant deny_grant{{"w*"}, {"v"}, false, {"https://*"}, {"shell:deny-spawn"}};
  const Result<PermissionTable> table = resolve_grants(catalogue, {open_grant, deny_grant});
  ASSERT_TRUE(table.has_value()) << table.error().message;

  // Named twice within one grant, the open command still gets one entry.
  ASSERT_EQ(table->allowed.size(), 1U);
  EXPECT_EQ(table->allowed.at("plugin:shell|open"),
            std::vector<PermissionEntry>{local_entry({"main"})});

  PermissionEntry remote;
  remote.context.remote_url = *WildcardPattern::compile("https://*");
  remote.windows.push_back(*WildcardPattern::compile("w*"));
  remote.webviews.push_back(*WildcardPattern::compile("v"));
  ASSERT_EQ(table->denied.size(), 1U);
  EXPECT_EQ(table->denied.at("plugin:shell|spawn"), std::vector<PermissionEntry>{remote});

  // A second grant of the same command adds its own entry.
  const PermissionGrant other_window{{"other"}, {}, true, {}, {"shell:allow-open"}};
  const Result<PermissionTable> twice = resolve_grants(catalogue, {open_grant, other_window});
  ASSERT_TRUE(twice.has_value());
  EXPECT_EQ(twice->allowed.at("plugin:shell|open"),
            (std::vector<PermissionEntry>{local_entry({"main"}), local_entry({"other"})}));

  // A grant without an execution context admits nobody and leaves no empty list behind.
  const Result<PermissionTable> nobody =
      resolve_grants(catalogue, {PermissionGrant{{"main"}, {}, false, {}, {"shell:allow-open"}}});
  ASSERT_TRUE(nobody.has_value());
  EXPECT_TRUE(nobody->allowed.empty());
}

TEST(ResolveGrants, RefusesWhatTheCatalogueDoesNotDefine) {
  PermissionCatalogue catalogue = permission_catalogue();
  catalogue["loop"].default_set = {"default", {"loop:inner"}};
  catalogue["loop"].sets["inner"] = {"inner", {"loop:default"}};

  struct Row {
    PermissionGrant grant;
    std::string error;
  };
  const std::vector<Row> rows = {
      {{{"main"}, {}, true, {}, {"core:nope:default"}}, "unknown permission `core:nope:default`"},
      {{{"main"}, {}, true, {}, {"shell:allow-nothing"}},
       "unknown permission `shell:allow-nothing`"},
      {{{"main"}, {}, true, {}, {"default"}}, "permission `default` names no plug-in"},
      {{{"main"}, {}, true, {}, {"loop:default"}}, "permission set `loop:default` includes itself"},
      {{{"[z-a]"}, {}, true, {}, {"shell:allow-open"}},
       WildcardPattern::compile("[z-a]").error().message},
      {{{"main"}, {}, false, {"[z-a]"}, {"shell:allow-open"}},
       WildcardPattern::compile("[z-a]").error().message},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.error);
    const Result<PermissionTable> table = resolve_grants(catalogue, {row.grant});
    ASSERT_FALSE(table.has_value());
    EXPECT_EQ(table.error().message, row.error);
  }
}

}  // namespace
}  // namespace keymoor::bridge

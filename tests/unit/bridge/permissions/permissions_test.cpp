#include "bridge/permissions/permission_authority.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace keymoor::bridge {
namespace {

constexpr std::string_view kFrontend = "https://keymoor.example/";
constexpr std::string_view kOwnOrigin = "http://bridge.localhost";
constexpr std::string_view kLocalPage = "https://keymoor.example/vault";
constexpr std::string_view kMainWindow = "main";

std::unique_ptr<PermissionAuthority> make_authority(PermissionData data) {
  Result<LocalPageTest> local_test = LocalPageTest::create(kOwnOrigin, url::parse(kFrontend));
  EXPECT_TRUE(local_test.has_value());
  return std::make_unique<PermissionAuthority>(std::move(data), std::move(*local_test));
}

std::unique_ptr<PermissionAuthority> shipped() {
  std::optional<url::Url> frontend = url::parse(kFrontend);
  EXPECT_TRUE(frontend.has_value());
  Result<std::unique_ptr<PermissionAuthority>> authority =
      shipped_permission_authority(kOwnOrigin, *frontend);
  EXPECT_TRUE(authority.has_value());
  return std::move(*authority);
}

PermissionEntry entry(std::optional<std::string_view> remote_url,
                      std::vector<std::string_view> windows,
                      std::vector<std::string_view> webviews = {}) {
  PermissionEntry e;
  if (remote_url) e.context.remote_url = *WildcardPattern::compile(*remote_url);
  for (std::string_view w : windows) e.windows.push_back(*WildcardPattern::compile(w));
  for (std::string_view w : webviews) e.webviews.push_back(*WildcardPattern::compile(w));
  return e;
}

// Every catalogue command as its full name, "plugin:" + plug-in + "|" + command.
std::vector<std::string> catalogue_commands(const PermissionCatalogue& catalogue) {
  std::vector<std::string> names;
  for (const auto& [key, plugin] : catalogue) {
    for (const auto& [id, permission] : plugin.permissions) {
      for (const std::string& command : permission.allow) {
        names.push_back("plugin:" + std::string(plugin_of_key(key)) + "|" + command);
      }
    }
  }
  return names;
}

struct CheckRow {
  std::string_view command;
  std::string_view window;
  std::string_view webview;
  std::string_view page_url;
};

std::string describe(const CheckRow& row) {
  return std::string(row.command) + " from " + std::string(row.page_url) + " in window `" +
         std::string(row.window) + "` web view `" + std::string(row.webview) + "`";
}

TEST(PermissionCheck, AdmitsEveryTableCommandFromALocalPageInMain) {
  const std::unique_ptr<PermissionAuthority> authority = shipped();
  const PermissionEntry expected = entry(std::nullopt, {"main"});
  ASSERT_EQ(authority->data().table.allowed.size(), 89U);
  for (const auto& [command, entries] : authority->data().table.allowed) {
    // Any web view label will do: the entries name windows only.
    for (std::string_view webview : {"main", "other"}) {
      SCOPED_TRACE(command + " in web view " + std::string(webview));
      Result<AdmittedCommand> admitted = authority->check(command, kMainWindow, webview, kLocalPage);
      ASSERT_TRUE(admitted.has_value()) << admitted.error().message;
      EXPECT_EQ(admitted->name.full, command);
      EXPECT_TRUE(admitted->name.is_plugin_command);
      EXPECT_EQ(admitted->entries, std::vector<PermissionEntry>{expected});
    }
  }
}

TEST(PermissionCheck, RefusesEveryOtherCatalogueCommand) {
  const std::unique_ptr<PermissionAuthority> authority = shipped();
  std::size_t refused = 0;
  for (const std::string& command : catalogue_commands(authority->data().catalogue)) {
    if (authority->data().table.allowed.contains(command)) continue;
    SCOPED_TRACE(command);
    Result<AdmittedCommand> admitted = authority->check(command, kMainWindow, kMainWindow, kLocalPage);
    ASSERT_FALSE(admitted.has_value());
    EXPECT_EQ(admitted.error().message, "Command " + command + " not allowed by ACL");
    ++refused;
  }
  EXPECT_EQ(refused, 164U - 89U);
}

TEST(PermissionCheck, RefusesWhatNoEntryAdmits) {
  const std::unique_ptr<PermissionAuthority> authority = shipped();
  const CheckRow rows[] = {
      // Pages that are not the service origin itself.
      {"plugin:window|title", "main", "main", "https://app.keymoor.example/"},
      {"plugin:window|title", "main", "main", "http://keymoor.example/"},
      {"plugin:window|title", "main", "main", "https://keymoor.example:8443/"},
      {"plugin:window|title", "main", "main", "https://keymoor.example.evil.test/"},
      {"plugin:window|title", "main", "main", "http://ipc.localhost/"},
      {"plugin:window|title", "main", "main", "about:blank"},
      {"plugin:window|title", "main", "main", "not a url"},
      {"plugin:shell|open", "main", "main", "https://app.keymoor.example/"},
      // Windows other than `main`; the web view label cannot make up for it.
      {"plugin:window|title", "Main", "main", kLocalPage},
      {"plugin:window|title", "MAIN", "main", kLocalPage},
      {"plugin:window|title", "main ", "main", kLocalPage},
      {"plugin:window|title", "main2", "main", kLocalPage},
      {"plugin:window|title", "", "main", kLocalPage},
      // Names that are not table keys, although they split into a granted command.
      {"plugin:shell|open|x", "main", "main", kLocalPage},
      {"plugin:shell|open|", "main", "main", kLocalPage},
      {"plugin:shell", "main", "main", kLocalPage},
      {"plugin:shell|", "main", "main", kLocalPage},
      {"plugin:", "main", "main", kLocalPage},
      {"plugin:Shell|open", "main", "main", kLocalPage},
      {"plugin:shell|open ", "main", "main", kLocalPage},
      {"plugin:window|set_title", "main", "main", kLocalPage},
      {"plugin:shell|execute", "main", "main", kLocalPage},
      // Plug-ins and commands that do not exist at all get the same text.
      {"plugin:fs|read_file", "main", "main", kLocalPage},
      {"plugin:window|no_such_command", "main", "main", kLocalPage},
  };
  for (const CheckRow& row : rows) {
    SCOPED_TRACE(describe(row));
    Result<AdmittedCommand> admitted =
        authority->check(row.command, row.window, row.webview, row.page_url);
    ASSERT_FALSE(admitted.has_value());
    EXPECT_EQ(admitted.error().message,
              "Command " + std::string(row.command) + " not allowed by ACL");
  }
}

TEST(PermissionCheck, AdmitsEveryFormOfALocalPage) {
  const std::unique_ptr<PermissionAuthority> authority = shipped();
  for (std::string_view page : {"https://keymoor.example", "https://keymoor.example:443/x",
                                "HTTPS://Keymoor.Example/a/b?c#d", "http://bridge.localhost/",
                                "https://bridge.localhost/index.html"}) {
    SCOPED_TRACE(page);
    EXPECT_TRUE(authority->check("plugin:window|title", kMainWindow, "any", page).has_value());
  }
}

TEST(PermissionCheck, JudgesEachPageAfreshWhenThePageChanges) {
  // The last page's classification is remembered; it must never answer for another page.
  const std::unique_ptr<PermissionAuthority> authority = shipped();
  const std::pair<std::string_view, bool> calls[] = {
      {kLocalPage, true},  {kLocalPage, true},  {"https://evil.test/", false},
      {kLocalPage, true},  {"https://evil.test/", false}, {"https://evil.test/", false},
      {"https://keymoor.example/vault/", true}, {"https://keymoor.example.evil.test/", false},
  };
  for (const auto& [page, admitted] : calls) {
    SCOPED_TRACE(page);
    EXPECT_EQ(authority->check("plugin:window|title", kMainWindow, kMainWindow, page).has_value(), admitted);
    EXPECT_EQ(authority->classify(page).is_local(), admitted);
  }
  EXPECT_EQ(authority->classify("https://evil.test/").url, "https://evil.test/");
}

TEST(PermissionCheck, PassesUncheckedCommandsToDispatch) {
  const std::unique_ptr<PermissionAuthority> authority = shipped();
  struct Row {
    CheckRow call;
    std::string_view plugin;
    std::string_view command;
    std::string_view not_found;
  };
  const Row rows[] = {
      // Application commands skip the check while the application defines no permissions.
      {{"open", "main", "main", kLocalPage}, "", "open", "Command open not found"},
      {{"shell|open", "other", "x", "https://evil.test/"}, "", "shell|open",
       "Command shell|open not found"},
      {{"", "main", "main", kLocalPage}, "", "", "Command  not found"},
      {{"Plugin:shell|open", "main", "main", kLocalPage}, "", "Plugin:shell|open",
       "Command Plugin:shell|open not found"},
      // The channel fetch command is never refused here, whoever sends it.
      {{"plugin:__BRIDGE_CHANNEL__|fetch", "main", "main", kLocalPage}, "__BRIDGE_CHANNEL__",
       "fetch", "Command fetch not found"},
      {{"plugin:__BRIDGE_CHANNEL__|fetch", "other", "other", "https://evil.test/"},
       "__BRIDGE_CHANNEL__", "fetch", "Command fetch not found"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(describe(row.call));
    Result<AdmittedCommand> admitted =
        authority->check(row.call.command, row.call.window, row.call.webview, row.call.page_url);
    ASSERT_TRUE(admitted.has_value()) << admitted.error().message;
    EXPECT_EQ(admitted->name.plugin, row.plugin);
    EXPECT_EQ(admitted->name.command, row.command);
    EXPECT_EQ(admitted->name.not_found_text(), row.not_found);
    EXPECT_TRUE(admitted->entries.empty());
  }
}

TEST(PermissionCheck, NotFoundTextNamesTheCommandPieceOfAnAdmittedPluginCommand) {
  const std::unique_ptr<PermissionAuthority> authority = shipped();
  for (auto [command, text] : {
           std::pair{"plugin:app|register_listener", "Command register_listener not found"},
           std::pair{"plugin:webview|internal_toggle_devtools",
                     "Command internal_toggle_devtools not found"},
       }) {
    SCOPED_TRACE(command);
    Result<AdmittedCommand> admitted = authority->check(command, kMainWindow, kMainWindow, kLocalPage);
    ASSERT_TRUE(admitted.has_value());
    EXPECT_EQ(admitted->name.not_found_text(), text);
  }
}

TEST(CommandName, SplitsAfterThePrefixAtTheFirstBar) {
  struct Row {
    std::string_view name;
    bool plugin_command;
    std::string_view plugin;
    std::string_view command;
  };
  const Row rows[] = {
      {"plugin:window|title", true, "window", "title"},
      {"plugin:shell|open|x", true, "shell", "open"},
      {"plugin:shell|open||", true, "shell", "open"},
      {"plugin:shell", true, "shell", ""},
      {"plugin:|open", true, "", "open"},
      {"plugin:", true, "", ""},
      {"plugin:a:b|c", true, "a:b", "c"},
      {"title", false, "", "title"},
      {"plugin", false, "", "plugin"},
      {"plugins:a|b", false, "", "plugins:a|b"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const CommandName name = CommandName::parse(row.name);
    EXPECT_EQ(name.full, row.name);
    EXPECT_EQ(name.is_plugin_command, row.plugin_command);
    EXPECT_EQ(name.plugin, row.plugin);
    EXPECT_EQ(name.command, row.command);
  }
}

TEST(PermissionCheck, ApplicationPermissionsFlagChecksApplicationCommands) {
  PermissionData data = shipped_permission_data();
  data.app_permissions = true;
  data.table.allowed["granted"] = {entry(std::nullopt, {"main"})};
  const std::unique_ptr<PermissionAuthority> authority = make_authority(std::move(data));

  Result<AdmittedCommand> refused = authority->check("open", kMainWindow, kMainWindow, kLocalPage);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message, "Command open not allowed by ACL");

  Result<AdmittedCommand> granted = authority->check("granted", kMainWindow, kMainWindow, kLocalPage);
  ASSERT_TRUE(granted.has_value());
  EXPECT_EQ(granted->entries.size(), 1U);
  EXPECT_EQ(granted->name.not_found_text(), "Command granted not found");

  EXPECT_TRUE(authority->check("plugin:__BRIDGE_CHANNEL__|fetch", "x", "y", "https://evil.test/").has_value());
}

TEST(ResolveAccess, DeniedEntriesWinForTheirOriginOnly) {
  PermissionData data;
  data.table.allowed["plugin:a|local_denied"] = {entry(std::nullopt, {"*"})};
  data.table.denied["plugin:a|local_denied"] = {entry(std::nullopt, {"nobody"})};
  data.table.allowed["plugin:a|remote_denied"] = {entry(std::nullopt, {"*"})};
  data.table.denied["plugin:a|remote_denied"] = {entry("https://*", {"*"})};
  const std::unique_ptr<PermissionAuthority> authority = make_authority(std::move(data));

  // Labels play no part in a denial.
  EXPECT_FALSE(authority->check("plugin:a|local_denied", kMainWindow, kMainWindow, kLocalPage).has_value());
  EXPECT_TRUE(authority->check("plugin:a|remote_denied", kMainWindow, kMainWindow, kLocalPage).has_value());
  EXPECT_EQ(authority->resolve_access("plugin:a|remote_denied", kMainWindow, kMainWindow,
                                      PageOrigin::remote("https://evil.test/")),
            std::nullopt);
}

TEST(ResolveAccess, KeepsTheAdmittingEntriesInTableOrder) {
  PermissionData data;
  data.table.allowed["plugin:a|b"] = {
      entry(std::nullopt, {"main"}),
      entry(std::nullopt, {}, {"view-*"}),
      entry("https://*.keymoor.example/*", {"main"}),
      entry(std::nullopt, {"m?in", "other"}),
  };
  const std::unique_ptr<PermissionAuthority> authority = make_authority(std::move(data));
  const auto& entries = authority->data().table.allowed.at("plugin:a|b");

  struct Row {
    std::string_view window;
    std::string_view webview;
    PageOrigin origin;
    std::vector<std::size_t> admitting;  // indexes into the table list
  };
  const Row rows[] = {
      {"main", "main", PageOrigin::local(), {0, 3}},
      {"other", "view-1", PageOrigin::local(), {1, 3}},
      {"other", "view", PageOrigin::local(), {3}},
      {"nobody", "view-2", PageOrigin::local(), {1}},
      {"main", "x", PageOrigin::remote("https://app.keymoor.example/x"), {2}},
      {"main", "x", PageOrigin::remote("https://evil.test/"), {}},
      {"nobody", "nobody", PageOrigin::local(), {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.window) + " / " + std::string(row.webview) + " / " +
                 row.origin.url);
    std::optional<std::vector<PermissionEntry>> admitting =
        authority->resolve_access("plugin:a|b", row.window, row.webview, row.origin);
    if (row.admitting.empty()) {
      EXPECT_EQ(admitting, std::nullopt);
      continue;
    }
    std::vector<PermissionEntry> expected;
    for (std::size_t i : row.admitting) expected.push_back(entries[i]);
    EXPECT_EQ(admitting, expected);
  }
}

// The lookup runs from whichever thread delivers a message; concurrent checks must neither
// interfere nor block each other out (run under the thread sanitizer build too).
TEST(PermissionCheck, ConcurrentChecksAgree) {
  const std::unique_ptr<PermissionAuthority> authority = shipped();
  std::vector<std::thread> threads;
  std::vector<int> failures(4, 0);
  for (std::size_t t = 0; t < failures.size(); ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 500; ++i) {
        if (!authority->check("plugin:window|title", kMainWindow, kMainWindow, kLocalPage)) ++failures[t];
        if (authority->check("plugin:window|set_title", kMainWindow, kMainWindow, kLocalPage)) ++failures[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures, std::vector<int>(4, 0));
}

}  // namespace
}  // namespace keymoor::bridge

/*
 * Checks the two folders chosen for web view data against the folders the shell reports and
 * against the answer a page gets through the bridge. The expected paths are put together as base
 * folder, separator and identifier, and the data path is then compared with the path plugin's
 * reply from the same fixture. The second test takes one base folder away at a time and expects an
 * error that names it.
 */
#include "main/web_data.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge/bridge.h"
#include "bridge/message.h"
#include "plugins/path/path_plugin.h"
#include "plugins/path/path_rules.h"
#include "support/app_fixture.h"

namespace keymoor {
namespace {

using platform::KnownFolder;

const std::string kSep(plugins::path_separator(plugins::native_path_style()));

// What a page of the main window is told for "plugin:path|resolve_directory" with `code`.
std::string page_folder(testing::AppFixture& fixture, int code) {
  std::ostringstream diagnostics;
  // The lookup below reads from the application's bridge, so the bridge is started and the plugin
  // initialized before it.
  EXPECT_TRUE(fixture.application.start_bridge(diagnostics));
  EXPECT_TRUE(plugins::path_plugin().initialize(fixture.application));
  const bridge::CommandHandler* handler =
      fixture.application.bridge()->commands().find("plugin:path|resolve_directory");
  if (handler == nullptr) return "not registered";
  std::vector<bridge::Reply> replies;
  bridge::Invocation invocation;
  invocation.window_label = "main";
  invocation.webview_label = "main";
  invocation.command = "resolve_directory";
  invocation.body = nlohmann::json{{"directory", code}};
  // The lambda refers to the local vector, so the reply has to come before this function returns.
  invocation.reply = [&replies](bridge::Reply reply) { replies.push_back(std::move(reply)); };
  handler->run(std::move(invocation));
  // No reply, a second one or a failure all give this text, so the caller's comparison fails
  // readably instead of parsing something that is not there.
  if (replies.size() != 1 || replies[0].kind != bridge::Reply::Kind::Json) return "no folder";
  return nlohmann::json::parse(replies[0].json).get<std::string>();
}

TEST(WebDataFolders, DataIsThePagesCode15FolderAndCacheTheIdentifiersCacheFolder) {
  testing::AppFixture fixture;
  const std::string& identifier = fixture.application.manifest().identifier;
  ASSERT_FALSE(identifier.empty());

  Result<platform::WebDataFolders> folders = startup::web_data_folders(fixture.shell, identifier);
  ASSERT_TRUE(folders) << folders.error().message;
  EXPECT_EQ(folders->data, fixture.shell.known_folder(KnownFolder::LocalData).value() + kSep +
                               identifier);
  EXPECT_EQ(folders->cache,
            fixture.shell.known_folder(KnownFolder::Cache).value() + kSep + identifier);
  EXPECT_EQ(folders->data, page_folder(fixture, 15));
}

TEST(WebDataFolders, ABaseFolderTheShellCannotTellIsNamed) {
  struct Row {
    KnownFolder missing;
    const char* error;
  };
  const Row rows[] = {
      {KnownFolder::LocalData, "the user's data folder is unknown"},
      {KnownFolder::Cache, "the user's cache folder is unknown"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.error);
    testing::AppFixture fixture;
    // Only this row's folder is missing, so the message shows which of the two lookups failed.
    fixture.state->missing_folders = {row.missing};
    Result<platform::WebDataFolders> folders =
        startup::web_data_folders(fixture.shell, "com.example.app");
    ASSERT_FALSE(folders);
    EXPECT_EQ(folders.error().message, row.error);
  }
}

}  // namespace
}  // namespace keymoor

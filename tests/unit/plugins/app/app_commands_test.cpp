/*
 * Tests the app commands through a command registry without starting a bridge, and the mapping
 * from a marker text to a package kind. The fixture registers the commands anew for each test, and
 * its call helper runs one handler and collects the replies. Since the package kind depends on the
 * build, the command test derives its expected value from the same function that the marker tests
 * check on their own.
 */
#include "plugins/app/app_commands.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/dispatch/arguments.h"
#include "plugins/app/bundle_type.h"
#include "support/app_fixture.h"

namespace keymoor::plugins {
namespace {

using namespace keymoor::bridge;

// The members are built before the constructor body runs, so both exist when the commands are
// registered. The registry is declared after the fixture and is therefore destroyed first, before
// the application its commands were registered with.
struct AppCommands : ::testing::Test {
  AppCommands() { register_app_commands(registry, fixture.application); }

  // Runs the command and returns its reply, which must come within the dispatch.
  std::vector<Reply> call(std::string_view command, InvokeBody body = nlohmann::json::object()) {
    std::vector<Reply> replies;
    const CommandHandler* handler = registry.find("plugin:app|" + std::string(command));
    EXPECT_NE(handler, nullptr);
    if (handler == nullptr) return replies;
    // Synchronous execution is what lets the reply lambda refer to a local vector: the answer is
    // in before run returns.
    EXPECT_EQ(handler->execution, Execution::Sync);
    Invocation invocation;
    invocation.window_label = "main";
    invocation.webview_label = "main";
    invocation.command = std::string(command);
    invocation.body = std::move(body);
    invocation.reply = [&replies](Reply reply) { replies.push_back(std::move(reply)); };
    handler->run(std::move(invocation));
    return replies;
  }

  testing::AppFixture fixture;
  CommandRegistry registry;
};

TEST_F(AppCommands, AnswerWithinTheDispatch) {
  // dump() quotes and escapes the text, so this row holds for whatever identifier the manifest
  // carries.
  const std::string identifier = nlohmann::json(fixture.application.manifest().identifier).dump();
  // A kind such as msi is expected as a quoted JSON string, and no kind as the bare word null.
  const std::optional<std::string> kind = bundle_type();
  struct Row {
    std::string_view command;
    std::string expected;
  };
  const std::vector<Row> rows = {
      {"version", "\"1.0.6\""},
      {"name", "\"Keymoor\""},
      {"identifier", identifier},
      {"bridge_version", "\"2.10.3\""},
      {"bundle_type", kind ? "\"" + *kind + "\"" : "null"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.command);
    // The commands read no arguments, so not even a bytes payload disturbs them.
    for (const InvokeBody& body : {InvokeBody(nlohmann::json::object()), InvokeBody(Bytes{1})}) {
      std::vector<Reply> replies = call(row.command, body);
      ASSERT_EQ(replies.size(), 1u);
      EXPECT_EQ(replies[0].kind, Reply::Kind::Json);
      EXPECT_EQ(replies[0].json, row.expected);
    }
  }
}

TEST_F(AppCommands, ListenerCommandsAreLeftToTheNotFoundAnswer) {
  for (std::string_view name : {"plugin:app|register_listener", "plugin:app|remove_listener"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(registry.find(name), nullptr);
  }
}

TEST(BundleType, MarkerNamesTheKindByItsLastThreeLetters) {
  struct Row {
    std::string_view marker;
    std::optional<std::string_view> kind;
  };
  // A kind needs the full 27 bytes: the prefix of 24 and three known capital letters. One
  // underscore fewer or more, or lower-case letters, gives no kind.
  const std::vector<Row> rows = {
      {"__KEYMOOR_BUNDLE_TYPE___DEB", "deb"},
      {"__KEYMOOR_BUNDLE_TYPE___RPM", "rpm"},
      {"__KEYMOOR_BUNDLE_TYPE___APP", "appimage"},
      {"__KEYMOOR_BUNDLE_TYPE___MSI", "msi"},
      {"__KEYMOOR_BUNDLE_TYPE___NSS", "nsis"},
      {"__KEYMOOR_BUNDLE_TYPE___NON", std::nullopt},
      {"__KEYMOOR_BUNDLE_TYPE___msi", std::nullopt},
      {"__KEYMOOR_BUNDLE_TYPE___MS ", std::nullopt},
      {"any other text of 27 bytes", std::nullopt},
      {"_KEYMOOR_BUNDLE_TYPE___MSI", std::nullopt},    // 26 bytes
      {"___KEYMOOR_BUNDLE_TYPE___MSI", std::nullopt},  // 28 bytes
      {"MSI", std::nullopt},
      {"", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.marker);
    std::optional<std::string> kind = bundle_type_from_marker(row.marker);
    EXPECT_EQ(kind.has_value(), row.kind.has_value());
    // Both sides must hold a value before they are dereferenced; a mismatch is already reported
    // above.
    if (kind && row.kind) {
      EXPECT_EQ(*kind, *row.kind);
    }
  }
}

TEST(BundleType, ExecutableCarriesTheBuildsMarker) {
  // Windows builds ship as MSI packages; other builds name no kind until packaged.
#if defined(_WIN32)
  EXPECT_EQ(bundle_marker_text(), "__KEYMOOR_BUNDLE_TYPE___MSI");
  EXPECT_EQ(bundle_type(), std::optional<std::string>("msi"));
#else
  EXPECT_EQ(bundle_marker_text(), "__KEYMOOR_BUNDLE_TYPE___NON");
  EXPECT_EQ(bundle_type(), std::nullopt);
#endif
}

}  // namespace
}  // namespace keymoor::plugins

/*
 * Runs the path commands through the bridge on the fake shell and compares each described reply
 * with text built by the same native rules. The fixture sets the executable path, starts the
 * bridge and initialises the plug-in; call() then runs one handler and turns its reply into "ok
 * <json>" or "failure <json>", the forms that ok() and failure() produce for the expected side.
 * Tests change fixture.state afterwards to make folders or the current directory unreadable.
 * Expected folders are asked of the fake shell, while separators and absolute paths follow the
 * build's path style.
 */
#include "plugins/path/path_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge/bridge.h"
#include "bridge/dispatch/arguments.h"
#include "bridge/message.h"
#include "plugins/path/base_directory.h"
#include "plugins/path/path_plugin.h"
#include "plugins/path/path_rules.h"
#include "support/app_fixture.h"
#include "support/page_texts.h"

namespace keymoor::plugins {
namespace {

using bridge::InvokeBody;
using bridge::Reply;
using nlohmann::json;
using platform::KnownFolder;
using testing::describe;

constexpr PathStyle kStyle = native_path_style();
// A std::string, so that it can be joined to the folder strings with +.
const std::string kSep(path_separator(kStyle));

// Paths that only mean something to the build's own rules.
#ifdef _WIN32
constexpr std::string_view kExecutable = R"(C:\Keymoor\keymoor.exe)";
// Must stay the parent of kExecutable: directory code 11 is expected to answer it.
constexpr std::string_view kExecutableFolder = R"(C:\Keymoor)";
constexpr std::string_view kAbsolute = R"(C:\etc)";
#else
constexpr std::string_view kExecutable = "/opt/keymoor/keymoor";
constexpr std::string_view kExecutableFolder = "/opt/keymoor";
// Absolute by the build's own rules, which is why each branch has its own: "/etc" has no drive and
// would not count as absolute on Windows.
constexpr std::string_view kAbsolute = "/etc";
#endif

// The one message for a folder that cannot be told, whether the code has none in this build or the
// shell fails to give it.
constexpr std::string_view kNoFolder = "unknown path";

// `text` with each "/" written as the build's separator.
std::string native(std::string text) {
  // Relies on the separator being a single character; on POSIX builds the text comes back
  // unchanged.
  std::ranges::replace(text, '/', kSep[0]);
  return text;
}

// Dumping adds quotes and escapes, so a Windows path is expected with doubled backslashes, as it
// stands in the reply's JSON.
std::string ok(const json& value) { return "ok " + value.dump(); }
std::string failure(std::string_view text) { return "failure " + json(text).dump(); }

// The number is passed as text because the rows include 1.5 and a value past the signed 64-bit
// range, which must appear in the message as they were sent.
std::string invalid_directory(std::string_view number) {
  return bridge::argument_error("directory", "resolve_directory",
                                invalid_base_directory_description(number));
}

// The plug-in set up as start-up sets it up, on the fake shell.
struct PathCommands : ::testing::Test {
  PathCommands() {
    // Set before anything starts, so the path is in place whenever it is read; the answers for
    // code 11 derive from it.
    fixture.state->executable_path = std::string(kExecutable);
    std::ostringstream diagnostics;
    Status started = fixture.application.start_bridge(diagnostics);
    // GoogleTest evaluates the streamed part only when the check fails, so error() is not called
    // on a successful status.
    EXPECT_TRUE(started) << started.error().message;
    Status set_up = path_plugin().initialize(fixture.application);
    EXPECT_TRUE(set_up) << set_up.error().message;
  }

  // Runs "plugin:path|<command>" and describes its one reply, which must come within the
  // dispatch.
  std::string call(std::string_view command, InvokeBody body) {
    const bridge::CommandHandler* handler =
        fixture.application.bridge()->commands().find("plugin:path|" + std::string(command));
    if (handler == nullptr) return "not registered";
    // Synchronous execution is what allows the replies to be collected in a local vector captured
    // by reference.
    EXPECT_EQ(handler->execution, bridge::Execution::Sync);
    std::vector<Reply> replies;
    bridge::Invocation invocation;
    invocation.window_label = "main";
    invocation.webview_label = "main";
    invocation.command = std::string(command);
    invocation.body = std::move(body);
    invocation.reply = [&replies](Reply reply) { replies.push_back(std::move(reply)); };
    handler->run(std::move(invocation));
    // No reply or several replies come back as a count, which matches no expected text and keeps
    // replies[0] from being read when the vector is empty.
    if (replies.size() != 1) return "replies: " + std::to_string(replies.size());
    return describe(replies[0]);
  }

  // Sends no "path" key at all. That differs from an empty path, which adds a trailing separator
  // to the folder.
  std::string resolve_directory(json directory) {
    return call("resolve_directory", json{{"directory", std::move(directory)}});
  }

  // For folders the fake can give: value() has nothing to return for one that is missing, so rows
  // about missing folders expect a failure without calling this.
  std::string folder(KnownFolder known) { return fixture.shell.known_folder(known).value(); }
  // The folder that belongs to this application: the base folder with the manifest's identifier
  // below it.
  std::string own_folder(KnownFolder base) {
    return folder(base) + kSep + fixture.application.manifest().identifier;
  }

  testing::AppFixture fixture;
};

TEST_F(PathCommands, ResolveDirectoryAnswersEveryCode) {
  const bool xdg = native_folder_convention() == FolderConvention::Xdg;
  struct Row {
    int code;
    std::string reply;
  };
  // Several codes share an answer: 3 and 4 the config folder, 2 and 5 the local data folder, and
  // the own folders pair up in the same way as 13 with 14 and 15 with 16. Code 17 goes one level
  // further, to "logs" in the own local data folder. Code 19 has no folder in any build, while 20
  // and 22 have one only under the XDG convention.
  const Row rows[] = {
      {1, ok(folder(KnownFolder::Audio))},
      {2, ok(folder(KnownFolder::LocalData))},
      {3, ok(folder(KnownFolder::Config))},
      {4, ok(folder(KnownFolder::Config))},
      {5, ok(folder(KnownFolder::LocalData))},
      {6, ok(folder(KnownFolder::Document))},
      {7, ok(folder(KnownFolder::Download))},
      {8, ok(folder(KnownFolder::Picture))},
      {9, ok(folder(KnownFolder::Public))},
      {10, ok(folder(KnownFolder::Video))},
      {11, ok(kExecutableFolder)},
      {12, ok("/tmp")},
      {13, ok(own_folder(KnownFolder::Config))},
      {14, ok(own_folder(KnownFolder::Config))},
      {15, ok(own_folder(KnownFolder::LocalData))},
      {16, ok(own_folder(KnownFolder::LocalData))},
      {17, ok(own_folder(KnownFolder::LocalData) + kSep + "logs")},
      {18, ok(folder(KnownFolder::Desktop))},
      {19, failure(kNoFolder)},
      {20, xdg ? ok(folder(KnownFolder::Font)) : failure(kNoFolder)},
      {21, ok(folder(KnownFolder::Home))},
      {22, xdg ? ok(folder(KnownFolder::Runtime)) : failure(kNoFolder)},
      {23, ok(folder(KnownFolder::Template))},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.code);
    EXPECT_EQ(resolve_directory(row.code), row.reply);
  }
}

TEST_F(PathCommands, ResolveDirectoryCannotTellAFolderTheShellCannotRead) {
  // Changed after the plug-in was initialised, so the test passes only if folders are looked up on
  // each call and not remembered from start-up.
  fixture.state->missing_folders = {KnownFolder::Config};
  struct Row {
    int code;
    std::string reply;
  };
  // Losing the config folder also takes away the own folder built on it, codes 13 and 14; the
  // local data codes go on answering.
  const Row rows[] = {
      {3, failure(kNoFolder)},
      {4, failure(kNoFolder)},
      {13, failure(kNoFolder)},
      {14, failure(kNoFolder)},
      {5, ok(folder(KnownFolder::LocalData))},
      {15, ok(own_folder(KnownFolder::LocalData))},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.code);
    EXPECT_EQ(resolve_directory(row.code), row.reply);
  }
}

TEST_F(PathCommands, ResolveDirectoryAppendsThePath) {
  struct Row {
    const char* why;
    int code;
    std::string path;
    std::string reply;
  };
  const std::string documents = folder(KnownFolder::Document);
  const std::string executable_folder(kExecutableFolder);
  // Most folders take the path as it is: "a/../b" keeps its dots and an absolute path replaces the
  // folder. Code 11 rewrites it part by part instead: ".." becomes "_up_", a leading root becomes
  // "_root_" and "." is dropped, so "/x/./y" ends up as _root_, x, y below the executable's
  // folder. A path that is present but empty is still joined, which turns "/tmp" into "/tmp" plus
  // a separator.
  const Row rows[] = {
      {"appended, not normalised", 6, "a/../b", ok(documents + kSep + "a/../b")},
      {"an absolute path replaces the folder", 6, std::string(kAbsolute), ok(kAbsolute)},
      {"under an own folder", 17, "today.log",
       ok(own_folder(KnownFolder::LocalData) + kSep + "logs" + kSep + "today.log")},
      {"empty path adds a separator", 12, "", ok("/tmp" + kSep)},
      {"executable folder: parents become names", 11, "../x",
       ok(executable_folder + kSep + "_up_" + kSep + "x")},
      {"executable folder: a root becomes a name", 11, "/x/./y",
       ok(executable_folder + kSep + "_root_" + kSep + "x" + kSep + "y")},
      {"unknown stays unknown", 19, "x", failure(kNoFolder)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    EXPECT_EQ(call("resolve_directory", json{{"directory", row.code}, {"path", row.path}}),
              row.reply);
  }
}

TEST_F(PathCommands, ResolveDirectoryRefusesWhatIsNoCode) {
  const std::string expected_list =
      "expected one of: 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, "
      "21, 22, 23";
  // Checks the wording against literal text once. The rows below build their expected errors with
  // this same function, so a wrong text would otherwise match itself.
  EXPECT_EQ(invalid_base_directory_description("0"), "invalid value: 0, " + expected_list);

  struct Row {
    const char* why;
    // InvokeBody rather than json, because one row sends a bytes payload.
    InvokeBody body;
    std::string error;
  };
  // Numbers must be refused without being narrowed first: 4294967297 is 2^32 + 1 and would turn
  // into the valid code 1 in 32 bits, and 1.5 would do the same if its fraction were cut off. The
  // error quotes the number as sent. Values that are not numbers get a type error instead of the
  // list of codes.
  const Row rows[] = {
      {"zero", json::parse(R"({"directory": 0})"), invalid_directory("0")},
      {"after the last", json::parse(R"({"directory": 24})"), invalid_directory("24")},
      {"negative", json::parse(R"({"directory": -1})"), invalid_directory("-1")},
      {"beyond 32 bits", json::parse(R"({"directory": 4294967297})"),
       invalid_directory("4294967297")},
      {"beyond 64 bits signed", json::parse(R"({"directory": 18446744073709551615})"),
       invalid_directory("18446744073709551615")},
      {"fraction", json::parse(R"({"directory": 1.5})"), invalid_directory("1.5")},
      {"string", json::parse(R"({"directory": "1"})"),
       bridge::argument_error("directory", "resolve_directory",
                              "type must be number, but is string")},
      {"null", json::parse(R"({"directory": null})"),
       bridge::argument_error("directory", "resolve_directory",
                              "type must be number, but is null")},
      {"missing", json::object(),
       bridge::argument_error("directory", "resolve_directory",
                              "command resolve_directory missing required key directory")},
      {"bytes payload", bridge::Bytes{1},
       bridge::argument_error("directory", "resolve_directory",
                              "command resolve_directory expected a value for key directory but "
                              "the IPC call used a bytes payload")},
      // Arguments are read before any folder is looked for.
      {"path of the wrong type", json::parse(R"({"directory": 19, "path": 5})"),
       bridge::argument_error("path", "resolve_directory", "type must be string, but is number")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    EXPECT_EQ(call("resolve_directory", row.body), failure(row.error));
  }
}

TEST_F(PathCommands, ResolveStartsFromTheCurrentFolder) {
  struct Row {
    const char* why;
    json paths;
    std::string reply;
  };
  // The list is joined onto the current folder and then normalised: /home/fake, a and ../b give
  // /home/fake/b. With an absolute element the current folder drops out as well. An empty list
  // skips the rewriting, so its expected text keeps forward slashes on every build and is not
  // passed through native().
  const Row rows[] = {
      {"relative names", json{"a", "../b"}, ok(native("/home/fake/b"))},
      {"an absolute element discards those before it", json{"a", kAbsolute, "x"},
       ok(std::string(kAbsolute) + kSep + "x")},
      {"empty list is the current folder as told", json::array(), ok("/home/fake")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    EXPECT_EQ(call("resolve", json{{"paths", row.paths}}), row.reply);
  }

  // Set only after the rows above, which need a readable current folder.
  fixture.state->current_folder_failure = "No such file or directory (os error 2)";
  // json{"a"} is an array with one element, so this list is well formed; the bare "a" in the next
  // check is a string.
  EXPECT_EQ(call("resolve", json{{"paths", json{"a"}}}),
            failure("failed to read current dir: No such file or directory (os error 2)"));
  // A malformed list is refused before the current folder is read.
  EXPECT_EQ(call("resolve", json{{"paths", "a"}}),
            failure(bridge::argument_error("paths", "resolve",
                                           "type must be array, but is string")));
}

TEST_F(PathCommands, TextCommandsAnswerByTheBuildsRules) {
  struct Row {
    const char* command;
    json arguments;
    std::string reply;
  };
  // Normalising keeps a trailing separator and leaves empty text empty, but joining nothing gives
  // ".". Joining "a/", "../b" and "c" lets ".." cancel "a", leaving b/c. The leading dot of
  // ".bashrc" starts a name, not an extension, and ".." is no basename. A null "ext" counts as
  // absent, so nothing is cut off. Only expected paths that contain a separator go through
  // native().
  const Row rows[] = {
      {"normalize", {{"path", "a/./b/../c/"}}, ok(native("a/c/"))},
      {"normalize", {{"path", ""}}, ok("")},
      {"join", {{"paths", {"a/", "../b", "c"}}}, ok(native("b/c"))},
      {"join", {{"paths", json::array()}}, ok(".")},
      {"dirname", {{"path", "a/b/c.txt"}}, ok(native("a/b"))},
      {"dirname", {{"path", ""}}, failure("path does not have a parent")},
      {"extname", {{"path", "a/b/c.txt"}}, ok("txt")},
      {"extname", {{"path", "a/.bashrc"}}, failure("path does not have an extension")},
      {"basename", {{"path", "a/b/c.txt"}}, ok("c.txt")},
      {"basename", {{"path", "a/b/c.txt"}, {"ext", ".txt"}}, ok("c")},
      {"basename", {{"path", "a/b/c.txt"}, {"ext", nullptr}}, ok("c.txt")},
      {"basename", {{"path", "a/.."}}, failure("path does not have a basename")},
      {"is_absolute", {{"path", kAbsolute}}, ok(true)},
      {"is_absolute", {{"path", "a/b"}}, ok(false)},
      // A root without a drive is relative to the current drive on Windows.
      {"is_absolute", {{"path", "/x"}}, ok(kStyle == PathStyle::Posix)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.command) + " " + row.arguments.dump());
    EXPECT_EQ(call(row.command, row.arguments), row.reply);
  }
}

TEST_F(PathCommands, TextCommandsRefuseMalformedArguments) {
  struct Row {
    const char* command;
    json arguments;
    const char* key;
    std::string description;
  };
  // An element of the wrong type is reported against the whole "paths" key, without its position.
  // "ext" may be null or left out, but another type such as false is refused.
  const Row rows[] = {
      {"normalize", json::object(), "path", "command normalize missing required key path"},
      {"dirname", {{"path", 1}}, "path", "type must be string, but is number"},
      {"extname", {{"path", nullptr}}, "path", "type must be string, but is null"},
      {"is_absolute", {{"path", json::array()}}, "path", "type must be string, but is array"},
      {"join", {{"paths", {"a", 1}}}, "paths", "type must be string, but is number"},
      {"join", json::object(), "paths", "command join missing required key paths"},
      {"basename", {{"path", "a"}, {"ext", false}}, "ext", "type must be string, but is boolean"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.command) + " " + row.arguments.dump());
    EXPECT_EQ(call(row.command, row.arguments),
              failure(bridge::argument_error(row.key, row.command, row.description)));
  }
}

// Needs no fixture: the script is read straight from the plug-in, with no application started.
TEST(PathPlugin, PageScriptTellsTheBuildsSeparatorAndDelimiter) {
#ifdef _WIN32
  // The backslash is escaped twice: the script's string literal turns four into two, and
  // JSON.parse turns those two into one.
  const std::string expected =
      R"(value: { sep: JSON.parse('"\\\\"'), delimiter: JSON.parse('";"') })";
#else
  const std::string expected =
      R"(value: { sep: JSON.parse('"/"'), delimiter: JSON.parse('":"') })";
#endif
  // Looks for the fragment anywhere in the script and prints the whole script when it is not
  // found.
  EXPECT_NE(path_plugin().page_script.find(expected), std::string::npos)
      << path_plugin().page_script;
}

}  // namespace
}  // namespace keymoor::plugins

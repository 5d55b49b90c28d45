/*
 * Drives a real bridge through its two entrances, protocol requests and posted texts, and compares
 * what comes out: a response, a script for the page or a line of diagnostics. BridgeFixture
 * connects the bridge to a recording host and a string stream, so scripts and lines can be checked
 * word for word. keyed_call builds a request and posted builds a text with the key the bridge
 * expects; the tests then vary the key, the body or the size. At both entrances a wrong key means
 * that the content is not looked at and a line is written instead.
 */
#include "bridge/bridge.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bridge/transport/posted_message.h"
#include "support/page_texts.h"

namespace keymoor::bridge {
namespace {

using testing::kTestInvokeKey;

constexpr std::string_view kPage = "https://keymoor.example/vault";
// The command is known here because a protocol request names it in its URI. Of the key only the
// length is told. The made-up key and the real one both have 20 bytes, so comparing lengths alone
// would let it pass.
constexpr std::string_view kMadeUpLine =
    "bridge: dropped \"plugin:app|version\": an invoke key of 20 bytes is not this process's key";

// Plays the application with one web view, "main", whose document stays at generation 1, so no
// reply in these tests comes too late for its page.
class RecordingHost final : public Host {
 public:
  const std::string& invoke_key() const override { return key_; }
  bool has_webview(std::string_view label) const override { return label == "main"; }
  std::uint64_t document_generation(std::string_view) const override { return 1; }
  void evaluate_script(DocumentRef document, std::string script) override {
    scripts.push_back(document.label + ": " + script);
  }
  // Hands out the same object at each call, so any state in it carries over from one message to
  // the next within a test.
  std::shared_ptr<PageLimits> page_limits(std::string_view label) const override {
    return label == "main" ? limits : nullptr;
  }

  std::vector<std::string> scripts;
  std::shared_ptr<PageLimits> limits = std::make_shared<PageLimits>();

 private:
  std::string key_{kTestInvokeKey};
};

struct BridgeFixture {
  RecordingHost host;
  std::ostringstream diagnostics;
  // Declared last because make() passes host and diagnostics to the bridge: they must exist before
  // it and outlive it, as its destruction can still write to diagnostics.
  std::unique_ptr<Bridge> bridge = make();

  std::unique_ptr<Bridge> make() {
    Settings settings;
    settings.frontend_location = *url::parse("https://keymoor.example/");
    Result<std::unique_ptr<Bridge>> created =
        Bridge::create(host, std::move(settings), diagnostics);
    EXPECT_TRUE(created.has_value());
    return created ? std::move(*created) : nullptr;
  }

  void post(std::string text) {
    bridge->on_posted_message("main", std::move(text), std::string(kPage));
  }
};

// A posted message as the page-side sender writes it: the key is its last member.
std::string posted(std::string_view head, std::string_view key) {
  // `head` is an object without its closing brace and needs at least one member, since a comma
  // follows. The key goes in unescaped, which works because the test key has no quote or
  // backslash.
  return std::string(head) + ",\"__BRIDGE_INVOKE_KEY__\":\"" + std::string(key) + "\"}";
}

// Left open so that posted can append the key and the brace; a text without a key must be closed
// by the test. A failure goes to callback 2, the "error" id.
constexpr std::string_view kVersionCall =
    R"({"cmd":"plugin:app|version","callback":1,"error":2,"payload":{},"options":null)";

TEST(Bridge, ARequestWithAMadeUpKeyIsAnsweredAtOnceWithABare403AndItsBodyIsNotRead) {
  BridgeFixture f;
  platform::ProtocolRequest request;
  request.method = "POST";
  // %3A is ':' and %7C is '|', so the path names "plugin:app|version".
  request.uri = "http://ipc.localhost/plugin%3Aapp%7Cversion";
  request.headers = {{"Content-Type", "application/json"},
                     {"Bridge-Invoke-Key", "MadeUpKeyOfAForeignX"},
                     {"Origin", "http://foreign.example"},
                     {"Bridge-Callback", "1"},
                     {"Bridge-Error", "2"}};
  // The body comes from a function, so counting its calls shows whether the bridge asked for it
  // before it refused the key.
  int body_reads = 0;
  request.read_body = [&body_reads] {
    ++body_reads;
    return std::vector<std::uint8_t>{'{', '}'};
  };
  std::vector<platform::ProtocolResponse> responses;
  f.bridge->on_protocol("main", std::move(request), [&responses](platform::ProtocolResponse r) {
    responses.push_back(std::move(r));
  });
  ASSERT_EQ(responses.size(), 1U);
  EXPECT_EQ(responses[0].status, 403);
  EXPECT_TRUE(responses[0].headers.empty());
  EXPECT_TRUE(responses[0].body.empty());
  EXPECT_EQ(body_reads, 0);
  EXPECT_EQ(f.diagnostics.str(), std::string(kMadeUpLine) + "\n");
}

// A keyed call to a command that needs no plug-in: answered by the bridge itself, so that a
// run shows in the response.
platform::ProtocolRequest keyed_call(std::vector<std::uint8_t> body, std::string content_type,
                                     std::vector<std::pair<std::string, std::string>> extra) {
  platform::ProtocolRequest request;
  request.method = "POST";
  request.uri = "http://ipc.localhost/plugin%3Aapp%7Cversion";
  request.headers = {{"Content-Type", std::move(content_type)},
                     {"Bridge-Invoke-Key", std::string(kTestInvokeKey)},
                     {"Origin", std::string(kPage)},
                     {"Bridge-Callback", "1"},
                     {"Bridge-Error", "2"}};
  for (auto& header : extra) request.headers.push_back(std::move(header));
  // Returns a copy at each call, so reading the body does not use it up.
  request.read_body = [body = std::move(body)] { return body; };
  return request;
}

// An empty body counts as lost unless the header Bridge-Body says "none", which marks it as meant
// to be empty. The header's name matches in any case, but another value, such as "nothing", is no
// mark. The content type makes no difference.
TEST(Bridge, ABodyTheEngineLostFailsTheFetchSoThatTheCallGoesAsAPostedTextAndIsNotedOnce) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> body;
    const char* content_type;
    std::vector<std::pair<std::string, std::string>> extra;
    bool lost;
  };
  const std::vector<Case> cases = {
      {"JSON, empty", {}, "application/json", {}, true},
      {"bytes, empty", {}, "application/octet-stream", {}, true},
      {"empty, marked as another value", {}, "application/json", {{"Bridge-Body", "nothing"}},
       true},
      {"bytes, empty and marked", {}, "application/octet-stream", {{"bridge-body", "none"}},
       false},
      {"JSON with a body", {'{', '}'}, "application/json", {}, false},
  };
  // One bridge serves all the rows: three of them lose their body, yet the diagnostics end with a
  // single note. A new bridge per row would hide a repeated one.
  BridgeFixture f;
  for (const Case& row : cases) {
    std::vector<platform::ProtocolResponse> responses;
    f.bridge->on_protocol("main", keyed_call(row.body, row.content_type, row.extra),
                          [&responses](platform::ProtocolResponse r) {
                            responses.push_back(std::move(r));
                          });
    // The command ran (and is not found, no plug-in being registered) or the fetch fails.
    ASSERT_EQ(responses.size(), 1U) << row.name;
    if (row.lost) {
      // Without CORS headers, fetch in a page of another origin rejects instead of handing over a
      // response, and that rejection is what the page can react to by posting.
      EXPECT_EQ(responses[0].status, 403) << row.name;
      EXPECT_TRUE(responses[0].headers.empty()) << row.name;
    } else {
      // A command that is not found still gets 200: the status tells that the call was carried,
      // not how the command ended.
      EXPECT_EQ(responses[0].status, 200) << row.name;
    }
  }
  EXPECT_EQ(f.diagnostics.str(),
            "bridge: \"plugin:app|version\" came without its body; the page now posts its "
            "messages instead\n");
}

// In the last text everything but the x's takes 61 bytes, 20 of them the key, so the whole has
// 16777216 - 60 + 61 = 16777217 bytes.
TEST(Bridge, PostedTextsThatDoNotEndWithTheKeyAreDroppedUnreadAndNoted) {
  BridgeFixture f;
  f.post(posted(kVersionCall, "MadeUpKeyOfAForeignX"));
  f.post(std::string(kVersionCall) + "}");
  // Neither the bad header nor the text that is no JSON is looked at: no console error.
  f.post(posted(R"({"cmd":"c","options":{"headers":{"Bad Name":"v"}})", "MadeUpKeyOfAForeignX"));
  f.post("not json");
  // With the key, one byte longer than the limit.
  f.post(posted(R"({"payload":")" + std::string(kMaxPostedMessageBytes - 60, 'x') + "\"",
                kTestInvokeKey));
  EXPECT_EQ(f.host.scripts, std::vector<std::string>{});
  // The command is noted as "" because only parsing the text would tell it, and that does not
  // happen before the key is accepted.
  EXPECT_EQ(f.diagnostics.str(),
            "bridge: dropped \"\": an invoke key of 20 bytes is not this process's key\n"
            "bridge: dropped \"\": an invoke key of 0 bytes is not this process's key\n"
            "bridge: dropped \"\": an invoke key of 20 bytes is not this process's key\n"
            "bridge: dropped \"\": an invoke key of 0 bytes is not this process's key\n"
            "bridge: dropped a posted text of 16777217 bytes: bridge messages have at most "
            "16777216 bytes\n");
}

// The first text is well formed, so its error reaches its own error callback, 2. The second has a
// `cmd` of the wrong type and gives no callback ids, so its error goes to the console.
TEST(Bridge, PostedTextsWithTheKeyAreParsedAndAnswered) {
  BridgeFixture f;
  f.post(posted(kVersionCall, kTestInvokeKey));  // admitted, and no plug-in registered the command
  f.post(posted(R"({"cmd":1)", kTestInvokeKey));
  EXPECT_EQ(f.host.scripts,
            (std::vector<std::string>{
                "main: window.__BRIDGE_INTERNALS__.runCallback(2, \"Command version not found\")",
                "main: console.error(\"JSON error: invalid `cmd`: expected a string, found 1\")"}));
  EXPECT_EQ(f.diagnostics.str(), "");
}

TEST(Bridge, EveryDroppedMessageIsShownOrCountedByTheTimeTheBridgeGoes) {
  BridgeFixture f;
  constexpr int kDrops = 12;
  for (int i = 0; i < kDrops; ++i) f.post("not json");
  // Destroying the bridge brings out any count it still holds. The stream belongs to the fixture
  // and can be read afterwards.
  f.bridge.reset();
  const std::string text = f.diagnostics.str();
  // Only the sum is fixed, not how many drops get a line of their own: 5 such lines and "7 more
  // dropped messages were not shown" would also make 12.
  const std::regex count_line("^bridge: (\\d+) more dropped messages? (were|was) not shown$");
  int shown = 0;
  int counted = 0;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (std::regex_match(line, match, count_line)) {
      counted += std::stoi(match[1].str());
    } else {
      EXPECT_EQ(line, "bridge: dropped \"\": an invoke key of 0 bytes is not this process's key");
      ++shown;
    }
  }
  EXPECT_LE(shown, kDrops);
  EXPECT_EQ(shown + counted, kDrops) << text;
}

}  // namespace
}  // namespace keymoor::bridge

#include "bridge/transport/protocol_endpoint.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bridge/transport/invoke_key_check.h"
#include "support/page_texts.h"

namespace keymoor::bridge {
namespace {

using platform::ProtocolRequest;
using platform::ProtocolResponse;
using testing::kTestInvokeKey;

std::string text_of(const platform::ResponseBody& body) { return std::string(body.text()); }

// The values of every header called `name` (compared without regard to case).
std::vector<std::string> values_of(const ProtocolResponse& response, std::string_view name) {
  // One element per occurrence, so comparing with a one-element list also fails when a header was
  // sent twice.
  std::vector<std::string> values;
  for (const auto& [header, value] : response.headers) {
    // The lengths must be compared first, because this form of std::equal reads as many characters
    // from name as header has.
    if (header.size() == name.size() &&
        std::equal(header.begin(), header.end(), name.begin(), [](char a, char b) {
          // std::tolower is undefined for negative values other than EOF, which a plain char above
          // 0x7F can be.
          return std::tolower(static_cast<unsigned char>(a)) ==
                 std::tolower(static_cast<unsigned char>(b));
        })) {
      values.push_back(value);
    }
  }
  return values;
}

using Values = std::vector<std::string>;

// A page on another origin can read the response only with the first header, and its script can
// see Bridge-Response only because the second one exposes it.
void expect_cors(const ProtocolResponse& response) {
  EXPECT_EQ(values_of(response, "access-control-allow-origin"), Values{"*"});
  EXPECT_EQ(values_of(response, "access-control-expose-headers"), Values{"Bridge-Response"});
}

ProtocolRequest good_post() {
  ProtocolRequest request;
  request.method = "POST";
  request.uri = "http://ipc.localhost/plugin%3Aapp%7Cversion";
  request.headers = {{"Content-Type", "application/json"}, {"Bridge-Invoke-Key", "key"},
                     {"Origin", "https://keymoor.example"}, {"Bridge-Callback", "1"},
                     {"Bridge-Error", "2"}};
  request.body = {'{', '}'};
  return request;
}

// Runs one request through the endpoint and records what each collaborator saw.
struct Exchange {
  // The lists grow across several send() calls on one Exchange. An element of entered and the one
  // at the same index in reply_paths belong to the same request, but responses has its own
  // numbering, since a request can be answered without reaching the entry.
  std::vector<ProtocolResponse> responses;
  std::vector<InvokeRequest> entered;
  // Kept so that a test can reply after send() has returned, as a command that finishes later
  // would.
  std::vector<ReplyPath> reply_paths;
  int webview_lookups = 0;
  bool key_matches = true;  // what the entry says

  // The callbacks capture this, and a stored reply path still leads to the responder. The Exchange
  // must therefore stay at its address until the last reply has been made.
  void send(ProtocolRequest request, bool webview_exists = true) {
    handle_protocol_request(
        std::move(request),
        [this, webview_exists] {
          ++webview_lookups;
          return webview_exists;
        },
        [this](InvokeRequest invoke, ReplyPath reply) {
          entered.push_back(std::move(invoke));
          reply_paths.push_back(std::move(reply));
          return key_matches;
        },
        [this](ProtocolResponse response) { responses.push_back(std::move(response)); });
  }
};

TEST(ProtocolEndpoint, PreflightIsAnsweredWithoutLookingAtAnyHeader) {
  ProtocolRequest request;
  request.method = "OPTIONS";
  request.uri = "http://ipc.localhost/%FF";
  // The content type and the callback id would each fail in decoding, so a 200 shows that a
  // preflight does not get that far.
  request.headers = {{"Content-Type", "json"}, {"Origin", "\x01"}, {"Bridge-Callback", "-1"}};
  Exchange exchange;
  exchange.send(std::move(request), /*webview_exists=*/false);
  ASSERT_EQ(exchange.responses.size(), 1U);
  const ProtocolResponse& response = exchange.responses[0];
  EXPECT_EQ(response.status, 200);
  EXPECT_TRUE(response.body.empty());
  EXPECT_EQ(values_of(response, "access-control-allow-headers"), Values{"*"});
  // The web view was declared gone, yet the preflight succeeds because the lookup is not even
  // made.
  EXPECT_EQ(exchange.webview_lookups, 0);
  EXPECT_TRUE(exchange.entered.empty());
}

TEST(ProtocolEndpoint, EndpointErrorsAreTextAnswers) {
  ProtocolRequest undecodable = good_post();
  // Has two faults, no Origin and an unsupported type. Decoding reports the Origin, as headers are
  // checked before the body, and with the web view gone the same request must report the web view
  // instead.
  undecodable.headers = {{"Content-Type", "text/plain"}, {"Bridge-Invoke-Key", "key"}};
  struct Row {
    std::string_view name;
    std::string method;
    ProtocolRequest request;
    bool webview_exists;
    std::uint16_t status;
    std::string_view body;
  };
  const Row rows[] = {
      {"GET", "GET", good_post(), true, 405, "only POST and OPTIONS are allowed"},
      {"PUT", "PUT", good_post(), true, 405, "only POST and OPTIONS are allowed"},
      {"methods are case-sensitive", "post", good_post(), true, 405,
       "only POST and OPTIONS are allowed"},
      {"web view gone", "POST", good_post(), false, 500, "failed to acquire webview reference"},
      {"web view gone before decoding", "POST", undecodable, false, 500,
       "failed to acquire webview reference"},
      {"decoding fails", "POST", undecodable, true, 500, "missing Origin header"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Copied because the rows are const and send() consumes its request.
    ProtocolRequest request = row.request;
    request.method = row.method;
    Exchange exchange;
    exchange.send(std::move(request), row.webview_exists);
    ASSERT_EQ(exchange.responses.size(), 1U);
    const ProtocolResponse& response = exchange.responses[0];
    EXPECT_EQ(response.status, row.status);
    EXPECT_EQ(values_of(response, "content-type"), Values{"text/plain"});
    // Bridge-Response marks the reply of a command, so its absence sets an endpoint error apart
    // from a command that failed.
    EXPECT_TRUE(values_of(response, "Bridge-Response").empty());
    EXPECT_EQ(text_of(response.body), row.body);
    EXPECT_TRUE(exchange.entered.empty());
  }
}

TEST(ProtocolEndpoint, RepliesBecomeStatus200WithBridgeResponse) {
  struct Row {
    std::string_view name;
    Reply reply;
    std::string_view content_type;
    std::string_view bridge_response;
    std::string body;
  };
  // A failed command is still status 200; only Bridge-Response says "error". A failure given as
  // text is sent as a JSON string, quotes included, and one given as an object as that object. The
  // raw row spells out its length of 3 because the body begins with a zero byte.
  const Row rows[] = {
      {"JSON success", Reply::ok_json(R"({"a":1})"), "application/json", "ok", R"({"a":1})"},
      {"raw success", Reply::ok_bytes({0x00, 0xFF, 0x7B}), "application/octet-stream", "ok",
       std::string("\x00\xFF{", 3)},
      {"refusal", Reply::fail("Command plugin:shell|execute not allowed by ACL"),
       "application/json", "error", R"("Command plugin:shell|execute not allowed by ACL")"},
      {"failure with an object", Reply::fail({{"code", 5}}), "application/json", "error",
       R"({"code":5})"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Exchange exchange;
    exchange.send(good_post());
    ASSERT_TRUE(exchange.responses.empty());  // the entry answers, later
    ASSERT_EQ(exchange.entered.size(), 1U);
    EXPECT_EQ(exchange.entered[0].cmd, "plugin:app|version");
    exchange.reply_paths[0](row.reply);
    ASSERT_EQ(exchange.responses.size(), 1U);
    const ProtocolResponse& response = exchange.responses[0];
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(values_of(response, "content-type"), Values{std::string(row.content_type)});
    EXPECT_EQ(values_of(response, "Bridge-Response"), Values{std::string(row.bridge_response)});
    EXPECT_EQ(text_of(response.body), row.body);
  }
}

TEST(ProtocolEndpoint, OnlyTheFirstReplyIsAnswered) {
  Exchange exchange;
  exchange.send(good_post());
  ASSERT_EQ(exchange.reply_paths.size(), 1U);
  // Copies of a ReplyPath share the fact that an answer was given, so the second call has no
  // effect even though it goes through a different object.
  ReplyPath copy = exchange.reply_paths[0];
  exchange.reply_paths[0](Reply::ok_json("1"));
  copy(Reply::ok_json("2"));
  ASSERT_EQ(exchange.responses.size(), 1U);
  EXPECT_EQ(text_of(exchange.responses[0].body), "1");
}

TEST(ProtocolEndpoint, AWrongKeyIsAnsweredAtOnceWithABare403) {
  Exchange exchange;
  exchange.key_matches = false;
  exchange.send(good_post());
  // The request did reach the entry: it is the entry's return value, not a check in the endpoint,
  // that leads to the 403.
  ASSERT_EQ(exchange.entered.size(), 1U);
  ASSERT_EQ(exchange.responses.size(), 1U);
  const ProtocolResponse& response = exchange.responses[0];
  EXPECT_EQ(response.status, 403);
  // Not even the headers that let a page read a response: its fetch fails as on a network
  // error, and the page-side sender calls no callback.
  EXPECT_TRUE(response.headers.empty());
  EXPECT_TRUE(response.body.empty());
  EXPECT_TRUE(key_refused_response().headers.empty());
}

TEST(ProtocolEndpoint, EveryResponseButTheKeyRefusalCarriesTheCorsHeaders) {
  std::vector<std::pair<std::string, ProtocolResponse>> responses = {
      {"preflight", preflight_response()},
      {"405", method_not_allowed_response()},
      {"missing web view", missing_webview_response()},
      {"decoding failure", decode_failure_response(Error{"unknown content type"})},
      {"JSON reply", reply_response(Reply::ok_json("{}"))},
      {"raw reply", reply_response(Reply::ok_bytes({1}))},
      {"failure reply", reply_response(Reply::fail("no"))},
  };
  // And the same kinds as they leave the endpoint.
  for (const std::string method : {"OPTIONS", "GET"}) {
    ProtocolRequest request = good_post();
    request.method = method;
    Exchange exchange;
    exchange.send(std::move(request));
    responses.emplace_back("endpoint " + method, exchange.responses.at(0));
  }
  {
    Exchange exchange;
    exchange.send(good_post(), /*webview_exists=*/false);
    ProtocolRequest undecodable = good_post();
    // Without any headers the body would count as raw bytes, so the first fault is the missing
    // invoke key.
    undecodable.headers.clear();
    exchange.send(std::move(undecodable));
    exchange.send(good_post());
    // Index 0, although this was the third request: the first two were answered before the entry
    // was called.
    exchange.reply_paths.at(0)(Reply::fail("no"));
    for (ProtocolResponse& response : exchange.responses) {
      responses.emplace_back("endpoint POST", std::move(response));
    }
  }
  // Seven built directly, two from the method loop and three from the POST block. The count keeps
  // a response that was never sent from going unnoticed in the loop below.
  ASSERT_EQ(responses.size(), 12U);
  for (const auto& [name, response] : responses) {
    SCOPED_TRACE(name);
    expect_cors(response);
  }
}

TEST(InvokeKeyCheck, ComparesByteForByte) {
  struct Row {
    std::string_view received;
    bool matches;
  };
  // The row with the trailing zero byte gives its length, 20 characters plus 1, because the view
  // would otherwise end before that byte and equal the key.
  const Row rows[] = {
      {kTestInvokeKey, true},
      {"Hx0.&[A=7r}Qd#b-9^Zq", false},  // last byte
      {"hx0.&[A=7r}Qd#b-9^Zp", false},  // first byte, letter case
      {"Hx0.&[A=7r}Qd#b-9^Z", false},   // a prefix
      {"Hx0.&[A=7r}Qd#b-9^Zp ", false},  // an extension
      {"", false},
      {std::string_view("Hx0.&[A=7r}Qd#b-9^Zp\0", 21), false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.received));
    EXPECT_EQ(invoke_key_matches(row.received, kTestInvokeKey), row.matches);
  }
  EXPECT_TRUE(invoke_key_matches("", ""));
}

TEST(InvokeKeyCheck, MismatchLineNamesTheReceivedKeysLengthOnly) {
  // A received value can hold the process's key, joined with a page's own header.
  EXPECT_EQ(invoke_key_mismatch_line("MARK, " + std::string(kTestInvokeKey), "plugin:app|version"),
            "bridge: dropped \"plugin:app|version\": an invoke key of 26 bytes is not this "
            "process's key");
  EXPECT_EQ(invoke_key_mismatch_line("", "c"),
            "bridge: dropped \"c\": an invoke key of 0 bytes is not this process's key");
  // Whatever the page sent as the command, the diagnostic stays one short line.
  EXPECT_EQ(invoke_key_mismatch_line("k2", "x\r\n\x01\xFF" + std::string(5000, 'c')),
            "bridge: dropped \"x\\r\\n\\u0001\xEF\xBF\xBD" + std::string(59, 'c') +
                "\"... (5005 bytes): an invoke key of 2 bytes is not this process's key");
}

}  // namespace
}  // namespace keymoor::bridge

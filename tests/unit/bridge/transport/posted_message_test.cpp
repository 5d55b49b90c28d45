#include "bridge/transport/posted_message.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "support/page_texts.h"

namespace keymoor::bridge {
namespace {

using nlohmann::json;
using testing::kTestInvokeKey;

// A message with both ids, a header and the blocked flag set to true. The two ids differ, so a
// test notices if they are swapped. Lists of name and value pairs become JSON objects here, so
// payload is {"label":"main"}.
json good_message() {
  return {{"cmd", "plugin:app|version"},
          {"callback", 11},
          {"error", 12},
          {"payload", {{"label", "main"}}},
          {"options", {{"headers", {{"X-Test", "1"}}}, {"customProtocolIpcBlocked", true}}},
          {"__BRIDGE_INVOKE_KEY__", "key"}};
}

// The merge goes down into nested objects: a patch for options.headers leaves the blocked flag in
// place, and adds to the headers already there instead of replacing them.
std::string with(const json& patch) {
  json message = good_message();
  message.merge_patch(patch);  // a null member in the patch removes that member
  return message.dump();
}

TEST(PostedMessage, ParsesAllSixMembersAndIgnoresOthers) {
  json message = good_message();
  message["extra"] = {1, 2};
  message["options"]["other"] = "ignored";
  const Result<PostedMessage> parsed = parse_posted_message(message.dump());
  ASSERT_TRUE(parsed.has_value()) << parsed.error().message;
  EXPECT_EQ(parsed->cmd, "plugin:app|version");
  EXPECT_EQ(parsed->callback, 11U);
  EXPECT_EQ(parsed->error, 12U);
  EXPECT_EQ(parsed->payload, json({{"label", "main"}}));
  EXPECT_EQ(parsed->headers, (Headers{{"X-Test", "1"}}));
  EXPECT_TRUE(parsed->custom_protocol_ipc_blocked);
  EXPECT_EQ(parsed->invoke_key, "key");

  // The parsed message is moved from here, so the checks below look at the invoke request alone.
  // The page URL is passed beside the message because the posted text does not carry it.
  const InvokeRequest invoke =
      posted_invoke_request(std::move(*parsed), "https://keymoor.example/vault");
  EXPECT_EQ(invoke.cmd, "plugin:app|version");
  EXPECT_EQ(invoke.callback, 11U);
  EXPECT_EQ(invoke.error, 12U);
  EXPECT_EQ(invoke.page_url, "https://keymoor.example/vault");
  // Comparing variants also compares which alternative is held, so this fails if the payload
  // arrives as bytes.
  EXPECT_EQ(invoke.body, (std::variant<json, Bytes>(json({{"label", "main"}}))));
  EXPECT_EQ(invoke.headers, (Headers{{"X-Test", "1"}}));
  EXPECT_EQ(invoke.invoke_key, "key");
}

TEST(PostedMessage, OptionsDefaults) {
  struct Row {
    std::string_view name;
    json options_patch;
  };
  // The first patch removes options as a whole. The second removes its two members and leaves an
  // empty object, because the merge keeps the object around them.
  const Row rows[] = {
      {"options absent", {{"options", nullptr}}},
      {"options empty", {{"options", {{"headers", nullptr}, {"customProtocolIpcBlocked", nullptr}}}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Result<PostedMessage> parsed = parse_posted_message(with(row.options_patch));
    ASSERT_TRUE(parsed.has_value()) << parsed.error().message;
    EXPECT_TRUE(parsed->headers.empty());
    EXPECT_FALSE(parsed->custom_protocol_ipc_blocked);
  }
  // Written out, since a merge patch cannot set a member to null.
  for (const std::string_view text :
       {R"({"cmd":"c","callback":1,"error":2,"payload":null,"options":null,"__BRIDGE_INVOKE_KEY__":"k"})",
        R"({"cmd":"c","callback":1,"error":2,"payload":null,"options":{"headers":null,"customProtocolIpcBlocked":null},"__BRIDGE_INVOKE_KEY__":"k"})"}) {
    SCOPED_TRACE(text);
    const Result<PostedMessage> parsed = parse_posted_message(text);
    ASSERT_TRUE(parsed.has_value()) << parsed.error().message;
    // A payload of null is a value and is accepted, while a message with no payload member fails
    // with "missing field".
    EXPECT_EQ(parsed->payload, json(nullptr));
    EXPECT_TRUE(parsed->headers.empty());
    EXPECT_FALSE(parsed->custom_protocol_ipc_blocked);
  }
}

TEST(PostedMessage, HeaderValidation) {
  struct Row {
    std::string_view name;
    std::string header;
    std::string value;
    std::string_view error;  // empty: accepted
  };
  // Names must be non-empty and made of HTTP token characters. Values may be empty and may hold
  // visible ASCII, space and tab, but no line break, DEL or byte above ASCII. The error text
  // quotes name and value as they came, so a line break in the value also stands in the message.
  const Row rows[] = {
      {"token name, visible value", "Bridge-Channel-Id", "12", ""},
      {"every token character", "!#$%&'*+-.^_`|~09azAZ", "\t ~", ""},
      {"empty value", "X", "", ""},
      {"empty name", "", "v", "invalid header `` `v`"},
      {"space in name", "X Y", "v", "invalid header `X Y` `v`"},
      {"colon in name", "X:", "v", "invalid header `X:` `v`"},
      {"non-ASCII name", "\xC3\xA9", "v", "invalid header `\xC3\xA9` `v`"},
      {"line break in value", "X", "a\r\nb", "invalid header `X` `a\r\nb`"},
      {"DEL in value", "X", "a\x7F", "invalid header `X` `a\x7F`"},
      {"non-ASCII value", "X", "caf\xC3\xA9", "invalid header `X` `caf\xC3\xA9`"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    json message = good_message();
    // Assigned directly and not through with(), since a merge would keep X-Test beside the new
    // header and the comparison below expects a single one. The non-ASCII rows hold complete UTF-8
    // sequences, because dump() throws on text that is not UTF-8.
    message["options"]["headers"] = {{row.header, row.value}};
    const Result<PostedMessage> parsed = parse_posted_message(message.dump());
    if (row.error.empty()) {
      ASSERT_TRUE(parsed.has_value()) << parsed.error().message;
      EXPECT_EQ(parsed->headers, (Headers{{row.header, row.value}}));
    } else {
      ASSERT_FALSE(parsed.has_value());
      EXPECT_EQ(parsed.error().message, row.error);
    }
  }
}

TEST(PostedMessage, FailsNamingTheMemberAtFault) {
  struct Row {
    std::string_view name;
    std::string text;
    std::string_view error;
  };
  const std::string deep = R"({"payload":)" + std::string(128, '[');
  const Row rows[] = {
      {"not JSON", "{\"cmd\":", "parse error at line 1, column 8: syntax error while parsing "
       "value - unexpected end of input; expected '[', '{', or a literal"},
      {"empty text", "", "parse error at line 1, column 1: syntax error while parsing value - "
       "unexpected end of input; expected '[', '{', or a literal"},
      {"nested too deeply", deep, "JSON nesting deeper than 128 levels"},
      {"a second message after a NUL", std::string("{}\0{}", 5),
       "parse error at line 1, column 3: syntax error while parsing value - unexpected control "
       "character U+0000 (NUL); expected end of input"},
      {"not an object", "[1]", "invalid bridge message: expected an object, found an array"},
      {"string", "\"x\"", "invalid bridge message: expected an object, found a string"},
      {"cmd missing", with({{"cmd", nullptr}}), "missing field `cmd`"},
      {"cmd a number", with({{"cmd", 5}}), "invalid `cmd`: expected a string, found 5"},
      {"callback missing", with({{"callback", nullptr}}), "missing field `callback`"},
      {"callback negative", with({{"callback", -1}}),
       "invalid `callback`: expected an unsigned 32-bit integer, found -1"},
      {"callback 2^32", with({{"callback", 4294967296ULL}}),
       "invalid `callback`: expected an unsigned 32-bit integer, found 4294967296"},
      {"callback fractional", with({{"callback", 1.5}}),
       "invalid `callback`: expected an unsigned 32-bit integer, found 1.5"},
      {"callback a numeric string", with({{"callback", "1"}}),
       "invalid `callback`: expected an unsigned 32-bit integer, found a string"},
      {"error a boolean", with({{"error", true}}),
       "invalid `error`: expected an unsigned 32-bit integer, found a boolean"},
      {"payload missing", with({{"payload", nullptr}}), "missing field `payload`"},
      {"options an array", with({{"options", json::array()}}),
       "invalid `options`: expected an object or null, found an array"},
      {"headers a string", with({{"options", {{"headers", "X: 1"}}}}),
       "invalid `options.headers`: expected an object or null, found a string"},
      {"header value a number", with({{"options", {{"headers", {{"X", 1}}}}}}),
       "invalid header `X`: expected a string, found 1"},
      {"header value null",
       R"({"cmd":"c","callback":1,"error":2,"payload":{},"options":{"headers":{"X":null}}})",
       "invalid header `X`: expected a string, found null"},
      {"blocked flag a string", with({{"options", {{"customProtocolIpcBlocked", "true"}}}}),
       "invalid `options.customProtocolIpcBlocked`: expected a boolean, found a string"},
      {"key missing", with({{"__BRIDGE_INVOKE_KEY__", nullptr}}),
       "missing field `__BRIDGE_INVOKE_KEY__`"},
      {"key an object", with({{"__BRIDGE_INVOKE_KEY__", json::object()}}),
       "invalid `__BRIDGE_INVOKE_KEY__`: expected a string, found an object"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Result<PostedMessage> parsed = parse_posted_message(row.text);
    ASSERT_FALSE(parsed.has_value());
    EXPECT_EQ(parsed.error().message, row.error);
  }
}

TEST(PostedMessage, TheKeyIsFoundAsTheLastMemberWithoutParsing) {
  struct Row {
    std::string_view name;
    std::string text;
    std::optional<std::string_view> key;
  };
  const std::string key(kTestInvokeKey);
  const Row rows[] = {
      {"last member", R"({"cmd":"c","callback":1,"__BRIDGE_INVOKE_KEY__":")" + key + "\"}", key},
      {"white space between every token",
       "{\"cmd\":\"c\" ,\n \"__BRIDGE_INVOKE_KEY__\"\t:\r\n \"" + key + "\" \n}\n ", key},
      {"only member", R"({"__BRIDGE_INVOKE_KEY__":")" + key + "\"}", key},
      {"empty key", R"({"cmd":"c","__BRIDGE_INVOKE_KEY__":""})", ""},
      {"as the sender writes it",
       R"({"cmd":"c","payload":{"a":[1,"}"]},"__BRIDGE_INVOKE_KEY__":")" + key + "\"}", key},
      {"members with the same name, the last counts",
       R"({"__BRIDGE_INVOKE_KEY__":"first","cmd":"c","__BRIDGE_INVOKE_KEY__":"last"})", "last"},
      {"no key", R"({"cmd":"c","callback":1})", std::nullopt},
      {"key in the middle only", R"({"__BRIDGE_INVOKE_KEY__":")" + key + R"(","cmd":"c"})",
       std::nullopt},
      {"key inside a nested object", R"({"p":{"__BRIDGE_INVOKE_KEY__":")" + key + "\"}}",
       std::nullopt},
      {"cut after the key", R"({"cmd":"c","__BRIDGE_INVOKE_KEY__":")" + key + "\"", std::nullopt},
      {"cut inside the key", R"({"cmd":"c","__BRIDGE_INVOKE_KEY__":")" + key, std::nullopt},
      {"cut inside the name", R"(BRIDGE_INVOKE_KEY__":")" + key + "\"}", std::nullopt},
      {"key member inside a string, its quotes escaped",
       R"({"payload":"\"__BRIDGE_INVOKE_KEY__\":\")" + key + "\"}", std::nullopt},
      {"name's opening quote escaped",
       R"({"a":"x\"__BRIDGE_INVOKE_KEY__":")" + key + "\"}", std::nullopt},
      {"backslash in the value", R"({"__BRIDGE_INVOKE_KEY__":"a\\b"})", std::nullopt},
      {"escaped quote in the value", R"({"__BRIDGE_INVOKE_KEY__":"a\"b"})", std::nullopt},
      {"another name ending the same", R"({"x__BRIDGE_INVOKE_KEY__":")" + key + "\"}",
       std::nullopt},
      {"value not a string", R"({"__BRIDGE_INVOKE_KEY__":5})", std::nullopt},
      {"not an object", R"(["__BRIDGE_INVOKE_KEY__",")" + key + "\"]", std::nullopt},
      {"only the end of one", "\"}", std::nullopt},
      {"empty text", "", std::nullopt},
      {"only white space", " \n\t\r", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(trailing_invoke_key(row.text), row.key);
  }
}

TEST(PostedMessage, TheParserTakesTheSameKeyAsTheScan) {
  const std::string text =
      R"({"__BRIDGE_INVOKE_KEY__":"first","cmd":"c","callback":1,"error":2,"payload":{},)"
      R"("__BRIDGE_INVOKE_KEY__":"last"})";
  const Result<PostedMessage> parsed = parse_posted_message(text);
  ASSERT_TRUE(parsed.has_value()) << parsed.error().message;
  EXPECT_EQ(std::optional<std::string_view>(parsed->invoke_key), trailing_invoke_key(text));
}

TEST(PostedMessage, TextsAreRefusedUnreadForTheirSizeOrKey) {
  const std::string key(kTestInvokeKey);
  const std::string head = R"({"cmd":"plugin:app|version","payload":")";
  const std::string tail = R"(","__BRIDGE_INVOKE_KEY__":")" + key + "\"}";
  // A text of exactly `size` bytes ending with `ending`.
  const auto sized = [&](std::size_t size, const std::string& ending) {
    return head + std::string(size - head.size() - ending.size(), 'x') + ending;
  };
  const std::string at_limit = sized(kMaxPostedMessageBytes, tail);
  ASSERT_EQ(at_limit.size(), 16U * 1024 * 1024);
  struct Row {
    std::string_view name;
    std::string text;
    std::optional<std::string> refusal;
  };
  const Row rows[] = {
      {"the key, at the limit", at_limit, std::nullopt},
      {"the key, small", head + tail, std::nullopt},
      {"one byte over the limit", sized(kMaxPostedMessageBytes + 1, tail),
       "bridge: dropped a posted text of 16777217 bytes: bridge messages have at most 16777216 "
       "bytes"},
      {"over the limit without a key", sized(kMaxPostedMessageBytes + 1, "\"}"),
       "bridge: dropped a posted text of 16777217 bytes: bridge messages have at most 16777216 "
       "bytes"},
      {"a wrong key", head + R"(","__BRIDGE_INVOKE_KEY__":"Hx0.&[A=7r}Qd#b-9^Zq"})",
       "bridge: dropped \"\": an invoke key of 20 bytes is not this process's key"},
      {"the key, not last", R"({"__BRIDGE_INVOKE_KEY__":")" + key + R"(","cmd":"c"})",
       "bridge: dropped \"\": an invoke key of 0 bytes is not this process's key"},
      {"not JSON", "not json", "bridge: dropped \"\": an invoke key of 0 bytes is not this process's key"},
      {"empty text", "", "bridge: dropped \"\": an invoke key of 0 bytes is not this process's key"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(posted_text_refusal(row.text, kTestInvokeKey), row.refusal);
  }
}

TEST(PostedMessage, ErrorScriptLogsTheDescriptionAsAJsonString) {
  // The prefix and the description are joined first and then written as one JSON string, which
  // serves as the JavaScript literal.
  EXPECT_EQ(posted_message_error_script(Error{"missing field `cmd`"}),
            R"(console.error("JSON error: missing field `cmd`"))");
  // Parser descriptions can quote bytes of the text, which need not be UTF-8.
  EXPECT_EQ(posted_message_error_script(Error{"a \"b\"\n\xFF</script>"}),
            "console.error(\"JSON error: a \\\"b\\\"\\n\xEF\xBF\xBD</script>\")");
  // Takes the description from a real parser failure: it quotes the offending byte as it came, and
  // the script must carry U+FFFD in its place.
  const Result<PostedMessage> parsed = parse_posted_message("\xFF");
  ASSERT_FALSE(parsed.has_value());
  EXPECT_EQ(posted_message_error_script(parsed.error()),
            "console.error(\"JSON error: parse error at line 1, column 1: syntax error while "
            "parsing value - invalid literal; last read: '\xEF\xBF\xBD'\")");
}

// Goes through the four combinations of blocked flag and command. One of them allows channels, and
// the fetch command is refused them even when the flag is false.
TEST(PostedMessageReply, ChannelsOnlyWhenTheProtocolWorksAndNotForTheFetchCommand) {
  EXPECT_EQ(reply_channels_for(false, "plugin:app|version"), ReplyChannels::Allowed);
  EXPECT_EQ(reply_channels_for(true, "plugin:app|version"), ReplyChannels::Blocked);
  EXPECT_EQ(reply_channels_for(false, "plugin:__BRIDGE_CHANNEL__|fetch"), ReplyChannels::Blocked);
  EXPECT_EQ(reply_channels_for(true, "plugin:__BRIDGE_CHANNEL__|fetch"), ReplyChannels::Blocked);
}

TEST(PostedMessageReply, ScriptOrReplyChannelSend) {
  constexpr std::string_view kCall = "window.__BRIDGE_INTERNALS__.runCallback(";
  const auto script = [&](std::string_view id, std::string_view embedded) {
    return PostedReply(
        ScriptEvaluation{std::string(kCall) + std::string(id) + ", " + std::string(embedded) + ")"});
  };
  // Channel 5 is the callback id that posted_reply() gets below: a reply channel is addressed by
  // the id of the success callback.
  const auto send = [](std::variant<std::string, Bytes> body) {
    return PostedReply(ReplyChannelSend{5, std::move(body)});
  };
  struct Row {
    std::string_view name;
    Reply reply;
    ReplyChannels channels;
    PostedReply expected;
  };
  // 10242 characters in total. Spaces are legal inside a JSON array, so the text is valid, and the
  // expected script must hold them unchanged.
  const std::string big_array = "[" + std::string(10240, ' ') + "]";
  // Id 5 is for success and 6 for failure. Failures go out as scripts even when channels are
  // allowed. Bytes, objects and arrays use the channel when it is allowed, while a string or
  // number goes as a script. When blocked, bytes are written as an array of numbers, and the large
  // array is wrapped in JSON.parse. A success reply whose text is not JSON goes to the failure
  // callback with the parser's description: "nope" breaks off at column 2, where "no" can no
  // longer become null.
  const Row rows[] = {
      {"failure, channels allowed", Reply::fail("Command x not found"), ReplyChannels::Allowed,
       script("6", "\"Command x not found\"")},
      {"failure, blocked", Reply::fail({{"a", 1}}), ReplyChannels::Blocked,
       script("6", R"({"a":1})")},
      {"bytes, channels allowed", Reply::ok_bytes({1, 2}), ReplyChannels::Allowed,
       send(Bytes{1, 2})},
      {"bytes, blocked", Reply::ok_bytes({0, 255, 3}), ReplyChannels::Blocked,
       script("5", "[0,255,3]")},
      {"no bytes, blocked", Reply::ok_bytes({}), ReplyChannels::Blocked, script("5", "[]")},
      {"object, channels allowed", Reply::ok_json("{}"), ReplyChannels::Allowed,
       send(std::string("{}"))},
      {"array, channels allowed", Reply::ok_json("[1]"), ReplyChannels::Allowed,
       send(std::string("[1]"))},
      {"string, channels allowed", Reply::ok_json("\"v\""), ReplyChannels::Allowed,
       script("5", "\"v\"")},
      {"number, channels allowed", Reply::ok_json("1"), ReplyChannels::Allowed, script("5", "1")},
      {"object, blocked", Reply::ok_json("{}"), ReplyChannels::Blocked, script("5", "{}")},
      {"large array, blocked", Reply::ok_json(big_array), ReplyChannels::Blocked,
       script("5", "JSON.parse('" + big_array + "')")},
      {"empty text, channels allowed", Reply::ok_json(""), ReplyChannels::Allowed,
       script("6", "\"parse error at line 1, column 1: syntax error while parsing value - "
                   "unexpected end of input; expected '[', '{', or a literal\"")},
      {"invalid JSON, blocked", Reply::ok_json("nope"), ReplyChannels::Blocked,
       script("6", "\"parse error at line 1, column 2: syntax error while parsing value - "
                   "invalid literal; last read: 'no'\"")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const PostedReply reply = posted_reply(row.reply, 5, 6, row.channels);
    // The kinds must match before the branches below, because std::get throws on the wrong
    // alternative.
    ASSERT_EQ(reply.index(), row.expected.index());
    if (const auto* evaluation = std::get_if<ScriptEvaluation>(&reply)) {
      EXPECT_EQ(evaluation->script, std::get<ScriptEvaluation>(row.expected).script);
    } else {
      const auto& sent = std::get<ReplyChannelSend>(reply);
      EXPECT_EQ(sent.channel, 5U);
      EXPECT_EQ(sent.body, std::get<ReplyChannelSend>(row.expected).body);
    }
  }
}

TEST(PostedMessageEndpoint, ParsesHandsOnAndAnswersOnce) {
  std::vector<PostedReply> delivered;
  std::vector<InvokeRequest> entered;
  std::vector<ReplyPath> reply_paths;
  bool webview_exists = true;
  const auto post = [&](std::string_view text) {
    handle_posted_message(
        text, "https://keymoor.example/", [&] { return webview_exists; },
        [&](InvokeRequest invoke, ReplyPath reply) {
          entered.push_back(std::move(invoke));
          reply_paths.push_back(std::move(reply));
          return true;
        },
        [&](PostedReply reply) { delivered.push_back(std::move(reply)); });
  };

  webview_exists = false;
  post("not json");
  post(good_message().dump());
  EXPECT_TRUE(delivered.empty());
  EXPECT_TRUE(entered.empty());

  webview_exists = true;
  post(R"({"cmd":1})");
  ASSERT_EQ(delivered.size(), 1U);
  EXPECT_EQ(std::get<ScriptEvaluation>(delivered[0]).script,
            R"(console.error("JSON error: invalid `cmd`: expected a string, found 1"))");
  EXPECT_TRUE(entered.empty());
  delivered.clear();

  // customProtocolIpcBlocked true: replies are scripts.
  post(good_message().dump());
  // customProtocolIpcBlocked absent: objects go over the reply channel.
  post(with({{"options", nullptr}}));
  ASSERT_EQ(entered.size(), 2U);
  EXPECT_EQ(entered[0].page_url, "https://keymoor.example/");
  reply_paths[0](Reply::ok_json("{}"));
  reply_paths[0](Reply::ok_json("[]"));  // a second reply is dropped
  reply_paths[1](Reply::ok_json("{}"));
  ASSERT_EQ(delivered.size(), 2U);
  EXPECT_EQ(std::get<ScriptEvaluation>(delivered[0]).script,
            "window.__BRIDGE_INTERNALS__.runCallback(11, {})");
  const auto& sent = std::get<ReplyChannelSend>(delivered[1]);
  EXPECT_EQ(sent.channel, 11U);
  EXPECT_EQ(sent.body, (std::variant<std::string, Bytes>(std::string("{}"))));
}

}  // namespace
}  // namespace keymoor::bridge

/*
 * Follows a body from the process to a page, and checks how a page's argument names a channel.
 * channel_send either writes a body into a script at once, or leaves it in the ChannelDataQueue
 * under an id and sends a script that fetches it; fetch_channel_data is the other end of that
 * path. PageChannel adds running indexes and an end message. Both ends share the queue, and the
 * DocumentRef given at each step decides who can collect a body.
 */
#include "bridge/channels/channel.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace keymoor::bridge {
namespace {

const DocumentRef kMain{"main", 1};

// Records the scripts sent to kMain; a script for any other document fails the test.
struct Sink {
  std::vector<std::string> scripts;
  // The returned function points to this Sink, so the Sink must outlive every channel that holds
  // it.
  ScriptSink fn() {
    return [this](const DocumentRef& document, std::string s) {
      EXPECT_EQ(document, kMain);
      scripts.push_back(std::move(s));
    };
  }
};

// `size` includes the two quotes and must be at least 2, or the subtraction wraps around: 8192
// gives 8190 letters.
std::string json_of_size(std::size_t size) { return "\"" + std::string(size - 2, 'a') + "\""; }

TEST(ChannelSend, SmallBodiesAreEvaluatedAndLargeOnesQueued) {
  struct Case {
    const char* name;
    ChannelBody body;
    bool queued;
  };
  // Each pair sits on both sides of a limit: JSON is queued from 8192 bytes, raw bytes already
  // from 1024. In a script raw bytes grow, as each is written as a decimal number with a comma, up
  // to four characters for 255.
  const Case cases[] = {
      {"8191-byte JSON", json_of_size(8191), false},
      {"8192-byte JSON", json_of_size(8192), true},
      {"1023 raw bytes", Bytes(1023, 7), false},
      {"1024 raw bytes", Bytes(1024, 7), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new queue for each case makes the first id 0, which the expected script spells out.
    ChannelDataQueue queue;
    Sink sink;
    channel_send(queue, sink.fn(), kMain, 17, std::nullopt, c.body);
    ASSERT_EQ(sink.scripts.size(), 1u);
    const std::string& script = sink.scripts[0];
    if (c.queued) {
      EXPECT_EQ(script,
                "window.__BRIDGE_INTERNALS__.invoke('plugin:__BRIDGE_CHANNEL__|fetch', null, "
                "{ headers: { 'Bridge-Channel-Id': '0' } }).then((r) => "
                "window.__BRIDGE_INTERNALS__.runCallback(17, r)).catch(console.error)");
      // Taking the body directly shows where it went: it is in the queue when the script fetches
      // it, and not there when the script carries it.
      EXPECT_TRUE(queue.take(0, kMain));
    } else {
      EXPECT_TRUE(script.starts_with("window.__BRIDGE_INTERNALS__.runCallback(17, "));
      EXPECT_FALSE(queue.take(0, kMain));
    }
  }
}

// Without an index the callback gets the body itself; with one it gets an object holding the body
// as `message` beside the index. An empty byte body still arrives as an empty buffer.
TEST(ChannelSend, WritesTheMessagesExactly) {
  ChannelDataQueue queue;
  Sink sink;
  channel_send(queue, sink.fn(), kMain, 5, std::nullopt, std::string("{\"a\":1}"));
  channel_send(queue, sink.fn(), kMain, 5, std::nullopt, Bytes{1, 2, 255});
  channel_send(queue, sink.fn(), kMain, 5, 3, std::string("[]"));
  channel_send(queue, sink.fn(), kMain, 5, 4, Bytes{});
  EXPECT_EQ(sink.scripts, (std::vector<std::string>{
                              "window.__BRIDGE_INTERNALS__.runCallback(5, {\"a\":1})",
                              "window.__BRIDGE_INTERNALS__.runCallback(5, new Uint8Array([1,2,255]).buffer)",
                              "window.__BRIDGE_INTERNALS__.runCallback(5, { message: [], index: 3 })",
                              "window.__BRIDGE_INTERNALS__.runCallback(5, { message: new Uint8Array([]).buffer, index: 4 })",
                          }));
}

TEST(PageChannel, CountsMessagesAndEndsWithTheNextIndex) {
  ChannelDataQueue queue;
  Sink sink;
  {
    // The end of this scope destroys the channel, which sends the end message. Its index is the
    // number of messages sent, 3 here, so the page can tell whether all of them have arrived.
    PageChannel channel(9, kMain, queue, sink.fn());
    channel.send(std::string("1"));
    channel.send(json_of_size(9000));
    channel.send(std::string("3"));
  }
  ASSERT_EQ(sink.scripts.size(), 4u);
  EXPECT_EQ(sink.scripts[0], "window.__BRIDGE_INTERNALS__.runCallback(9, { message: 1, index: 0 })");
  // This body of 9000 bytes goes through the queue and may arrive after the third message. It
  // keeps index 1, by which the page can restore the order.
  EXPECT_NE(sink.scripts[1].find("runCallback(9, { message: r, index: 1 })"), std::string::npos);
  EXPECT_EQ(sink.scripts[3], "window.__BRIDGE_INTERNALS__.runCallback(9, { end: true, index: 3 })");
}

TEST(ChannelFetch, TakesEachBodyOnce) {
  ChannelDataQueue queue;
  const std::uint32_t json_id = queue.push(kMain, std::string("[1]"));
  const std::uint32_t raw_id = queue.push(kMain, Bytes{1, 2});
  EXPECT_EQ(raw_id, json_id + 1);

  // The header's name matches in any case, and the number may have a leading plus sign.
  Reply json = fetch_channel_data(queue, {{"bridge-channel-id", std::to_string(json_id)}}, kMain);
  EXPECT_EQ(json.kind, Reply::Kind::Json);
  EXPECT_EQ(json.json, "[1]");
  Reply raw =
      fetch_channel_data(queue, {{"Bridge-Channel-Id", "+" + std::to_string(raw_id)}}, kMain);
  EXPECT_EQ(raw.kind, Reply::Kind::Bytes);
  EXPECT_EQ(raw.bytes, (Bytes{1, 2}));

  struct Case {
    Headers headers;
    const char* error;
  };
  // The first row asks again for a body already taken. The rows with a bad number get the same
  // error as the one with no header: 4294967296 is one more than 32 bits can hold, and a character
  // after the digits spoils the whole value.
  const Case cases[] = {
      {{{"Bridge-Channel-Id", std::to_string(json_id)}}, "data not found"},
      {{}, "missing channel id header"},
      {{{"Bridge-Channel-Id", "-1"}}, "missing channel id header"},
      {{{"Bridge-Channel-Id", "4294967296"}}, "missing channel id header"},
      {{{"Bridge-Channel-Id", "1\x7f"}}, "missing channel id header"},
  };
  for (const Case& c : cases) {
    Reply r = fetch_channel_data(queue, c.headers, kMain);
    EXPECT_EQ(r.kind, Reply::Kind::Failure);
    EXPECT_EQ(r.failure, c.error);
  }
}

// A body goes only to the document it was queued for: any other document, of the same web view
// or of another, gets the same "data not found" as for an id never used, and the body stays for
// its own document until the next document of its web view commits.
TEST(ChannelFetch, BodiesBelongToTheDocumentTheyWereQueuedFor) {
  ChannelDataQueue queue;
  const DocumentRef next{"main", 2};
  const DocumentRef side{"side", 1};
  const std::uint32_t mine = queue.push(kMain, std::string("\"main 1\""));
  const std::uint32_t left = queue.push(kMain, std::string("\"left behind\""));
  const std::uint32_t sides = queue.push(side, std::string("\"side 1\""));
  std::uint32_t late = 0;
  std::uint32_t fresh = 0;

  struct Step {
    const char* why;
    std::function<void()> before;
    // A reference, because the table is built while `late` and `fresh` are still 0; `before` sets
    // them just ahead of the fetch that reads them.
    const std::uint32_t& id;
    DocumentRef caller;
    const char* got;
  };
  // The order matters: `mine` has to survive three refusals before its own document gets it, and
  // the rows after the commit rely on it. A push for the document already followed still returns
  // an id, but nothing can be fetched with it.
  const Step steps[] = {
      {"the web view's next document", {}, mine, next, "error: data not found"},
      {"another web view", {}, mine, side, "error: data not found"},
      {"the same generation of another label", {}, mine, {"Main", 1}, "error: data not found"},
      {"its own document, after those refusals", {}, mine, kMain, "\"main 1\""},
      {"once the next document committed, what the last one left is gone",
       [&] { queue.document_committed(next); }, left, kMain, "error: data not found"},
      {"and not handed to the new one either", {}, left, next, "error: data not found"},
      {"another web view's body stays", {}, sides, side, "\"side 1\""},
      {"a body for a document already followed is not kept",
       [&] { late = queue.push(kMain, std::string("\"late\"")); }, late, kMain,
       "error: data not found"},
      {"the new document's own body", [&] { fresh = queue.push(next, std::string("\"2\"")); },
       fresh, next, "\"2\""},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.why);
    if (step.before) step.before();
    Reply r = fetch_channel_data(queue, {{"Bridge-Channel-Id", std::to_string(step.id)}},
                                 step.caller);
    // Turns both outcomes into one string, so that a row can expect either a body or an error.
    EXPECT_EQ(r.kind == Reply::Kind::Failure ? "error: " + r.failure.get<std::string>() : r.json,
              step.got);
  }
}

// The prefix must match exactly, in case and with no space before it. The number follows the rule
// of the fetch header: a plus sign is accepted, a minus sign is not, and 4294967295 is the
// highest.
TEST(ChannelArgument, AcceptsOnlyThePrefixAndAnUnsigned32BitNumber) {
  struct Case {
    nlohmann::json value;
    std::optional<std::uint32_t> id;
  };
  const Case cases[] = {
      {"__CHANNEL__:0", 0u},
      {"__CHANNEL__:+12", 12u},
      {"__CHANNEL__:4294967295", 4294967295u},
      {"__CHANNEL__:4294967296", std::nullopt},
      {"__CHANNEL__:", std::nullopt},
      {"__CHANNEL__:-1", std::nullopt},
      {"__channel__:1", std::nullopt},
      {" __CHANNEL__:1", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.dump());
    auto id = parse_channel_argument(c.value);
    if (c.id) {
      ASSERT_TRUE(id);
      EXPECT_EQ(*id, *c.id);
    } else {
      ASSERT_FALSE(id);
      EXPECT_EQ(id.error().message, "invalid channel value `" + c.value.get<std::string>() +
                                        "`, expected a string in the `__CHANNEL__:ID` format");
    }
  }
  // A JSON number is refused for its type, with a different message, even though 5 would fit as an
  // id.
  auto number = parse_channel_argument(5);
  ASSERT_FALSE(number);
  EXPECT_EQ(number.error().message, "invalid type: number, expected a string");
}

}  // namespace
}  // namespace keymoor::bridge

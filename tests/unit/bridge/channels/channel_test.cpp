/*
 * Checks how messages travel to a page callback: small bodies are written into a script, while
 * large ones wait in a ChannelDataQueue until a fetch takes them by id. A Sink stands in for the
 * page and keeps the scripts in order. The tests compare script text exactly, then cover the fetch
 * reply and the parsing of channel arguments.
 */
#include "bridge/channels/channel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace keymoor::bridge {
namespace {

struct Sink {
  std::vector<std::string> scripts;
  // The returned function holds a pointer to this Sink, so the Sink must outlive whatever keeps
  // the function and must not be moved meanwhile.
  ScriptSink fn() {
    return [this](std::string s) { scripts.push_back(std::move(s)); };
  }
};

// The size includes the two quotes: 8191 gives 8189 letters. It must be at least 2, or the
// subtraction wraps round.
std::string json_of_size(std::size_t size) { return "\"" + std::string(size - 2, 'a') + "\""; }

TEST(ChannelSend, SmallBodiesAreEvaluatedAndLargeOnesQueued) {
  struct Case {
    const char* name;
    ChannelBody body;
    bool queued;
  };
  // The limits belong to the queued side: 8192 bytes for JSON and 1024 for raw data, with the pair
  // of rows on either side of each.
  const Case cases[] = {
      {"8191-byte JSON", json_of_size(8191), false},
      {"8192-byte JSON", json_of_size(8192), true},
      {"1023 raw bytes", Bytes(1023, 7), false},
      {"1024 raw bytes", Bytes(1024, 7), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new queue for each case makes the first id 0, which the expected header and take(0) rely
    // on.
    ChannelDataQueue queue;
    Sink sink;
    channel_send(queue, sink.fn(), 17, std::nullopt, c.body);
    ASSERT_EQ(sink.scripts.size(), 1u);
    const std::string& script = sink.scripts[0];
    if (c.queued) {
      EXPECT_EQ(script,
                "window.__BRIDGE_INTERNALS__.invoke('plugin:__BRIDGE_CHANNEL__|fetch', null, "
                "{ headers: { 'Bridge-Channel-Id': '0' } }).then((r) => "
                "window.__BRIDGE_INTERNALS__.runCallback(17, r)).catch(console.error)");
      // Sending leaves the body in the queue; it is the fetch that removes it.
      EXPECT_TRUE(queue.take(0));
    } else {
      EXPECT_TRUE(script.starts_with("window.__BRIDGE_INTERNALS__.runCallback(17, "));
      EXPECT_FALSE(queue.take(0));
    }
  }
}

TEST(ChannelSend, WritesTheMessagesExactly) {
  ChannelDataQueue queue;
  Sink sink;
  channel_send(queue, sink.fn(), 5, std::nullopt, std::string("{\"a\":1}"));
  channel_send(queue, sink.fn(), 5, std::nullopt, Bytes{1, 2, 255});
  // With an index the body is wrapped in an object that carries it; without one the callback gets
  // the bare body.
  channel_send(queue, sink.fn(), 5, 3, std::string("[]"));
  channel_send(queue, sink.fn(), 5, 4, Bytes{});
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
    // The inner block ends the channel's life before the checks. Three sends give four scripts,
    // the last being the end message sent on destruction.
    PageChannel channel(9, queue, sink.fn());
    channel.send(std::string("1"));
    // 9000 bytes is over the JSON limit, so this message goes by way of the queue but still uses
    // up index 1.
    channel.send(json_of_size(9000));
    channel.send(std::string("3"));
  }
  ASSERT_EQ(sink.scripts.size(), 4u);
  EXPECT_EQ(sink.scripts[0], "window.__BRIDGE_INTERNALS__.runCallback(9, { message: 1, index: 0 })");
  EXPECT_NE(sink.scripts[1].find("runCallback(9, { message: r, index: 1 })"), std::string::npos);
  EXPECT_EQ(sink.scripts[3], "window.__BRIDGE_INTERNALS__.runCallback(9, { end: true, index: 3 })");
}

TEST(ChannelFetch, TakesEachBodyOnce) {
  ChannelDataQueue queue;
  const std::uint32_t json_id = queue.push(std::string("[1]"));
  const std::uint32_t raw_id = queue.push(Bytes{1, 2});
  EXPECT_EQ(raw_id, json_id + 1);

  // The header name is matched without regard to case, and the next fetch shows that a leading
  // plus sign is accepted in the id.
  Reply json = fetch_channel_data(queue, {{"bridge-channel-id", std::to_string(json_id)}});
  EXPECT_EQ(json.kind, Reply::Kind::Json);
  EXPECT_EQ(json.json, "[1]");
  Reply raw = fetch_channel_data(queue, {{"Bridge-Channel-Id", "+" + std::to_string(raw_id)}});
  EXPECT_EQ(raw.kind, Reply::Kind::Bytes);
  EXPECT_EQ(raw.bytes, (Bytes{1, 2}));

  struct Case {
    Headers headers;
    const char* error;
  };
  // The first row depends on the fetch above having already taken that body. An id that is
  // malformed or over 32 bits gets the same error as an absent header.
  const Case cases[] = {
      {{{"Bridge-Channel-Id", std::to_string(json_id)}}, "data not found"},
      {{}, "missing channel id header"},
      {{{"Bridge-Channel-Id", "-1"}}, "missing channel id header"},
      {{{"Bridge-Channel-Id", "4294967296"}}, "missing channel id header"},
      {{{"Bridge-Channel-Id", "1\x7f"}}, "missing channel id header"},
  };
  for (const Case& c : cases) {
    Reply r = fetch_channel_data(queue, c.headers);
    EXPECT_EQ(r.kind, Reply::Kind::Failure);
    EXPECT_EQ(r.failure, c.error);
  }
}

TEST(ChannelArgument, AcceptsOnlyThePrefixAndAnUnsigned32BitNumber) {
  struct Case {
    nlohmann::json value;
    std::optional<std::uint32_t> id;
  };
  // 4294967295 is the largest 32-bit value and the next number is refused. The prefix must match
  // in letter case and start at the first character.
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
  // A value that is not a string gets an error naming its type, unlike the message above, which
  // quotes the text.
  auto number = parse_channel_argument(5);
  ASSERT_FALSE(number);
  EXPECT_EQ(number.error().message, "invalid type: number, expected a string");
}

}  // namespace
}  // namespace keymoor::bridge

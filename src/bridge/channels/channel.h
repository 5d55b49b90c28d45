#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "bridge/message.h"
#include "support/error.h"

// Channels: streams of messages from native code to one page callback. Small messages are
// evaluated into the page; large ones wait in the channel data queue for the page to fetch.
namespace keymoor::bridge {

inline constexpr std::string_view channel_fetch_command = "plugin:__BRIDGE_CHANNEL__|fetch";
inline constexpr std::string_view channel_id_header = "Bridge-Channel-Id";
inline constexpr std::size_t max_inline_json = 8191;
inline constexpr std::size_t max_inline_bytes = 1023;

using ChannelBody = std::variant<std::string, Bytes>;  // JSON text or raw bytes

// Bodies parked for the channel fetch command, by data id. One lock, held for one insert or
// one removal; ids come from one process-wide counter that wraps at 2^32.
class ChannelDataQueue {
 public:
  std::uint32_t push(ChannelBody body);
  std::optional<ChannelBody> take(std::uint32_t id);

 private:
  std::atomic<std::uint32_t> next_id_{0};
  std::mutex mutex_;
  std::map<std::uint32_t, ChannelBody> bodies_;
};

// Evaluates a script in the web view the channel belongs to (any thread).
using ScriptSink = std::function<void(std::string script)>;

// Sends `body` to the page callback `callback_id`: as a script when small, through the queue
// otherwise. `index` is the page channel's message index; reply channels have none.
void channel_send(ChannelDataQueue& queue, const ScriptSink& evaluate, std::uint32_t callback_id,
                  std::optional<std::uint64_t> index, ChannelBody body);

// A channel the page handed to a command. Sends the end message when it is let go.
class PageChannel {
 public:
  PageChannel(std::uint32_t callback_id, ChannelDataQueue& queue, ScriptSink evaluate);
  ~PageChannel();
  PageChannel(const PageChannel&) = delete;
  PageChannel& operator=(const PageChannel&) = delete;

  std::uint32_t id() const { return callback_id_; }
  void send(ChannelBody body);

 private:
  std::uint32_t callback_id_;
  ChannelDataQueue& queue_;
  ScriptSink evaluate_;
  std::atomic<std::uint64_t> counter_{0};
};

// Reads a channel argument, "__CHANNEL__:" + an unsigned 32-bit number, into its callback id;
// the error is the inner text of the argument error.
Result<std::uint32_t> parse_channel_argument(const nlohmann::json& value);

// The channel fetch command: the body stored under the request's Bridge-Channel-Id header.
Reply fetch_channel_data(ChannelDataQueue& queue, const Headers& headers);

}  // namespace keymoor::bridge

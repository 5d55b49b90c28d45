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

#include "bridge/document.h"
#include "bridge/message.h"
#include "support/error.h"
#include "support/quota.h"

// Channels: streams of messages from native code to one page callback. Small messages are
// evaluated into the page; large ones wait in the channel data queue for the page to fetch.
namespace keymoor::bridge {

inline constexpr std::string_view channel_fetch_command = "plugin:__BRIDGE_CHANNEL__|fetch";
inline constexpr std::string_view channel_id_header = "Bridge-Channel-Id";
inline constexpr std::size_t max_inline_json = 8191;
inline constexpr std::size_t max_inline_bytes = 1023;

using ChannelBody = std::variant<std::string, Bytes>;  // JSON text or raw bytes

// Bodies parked for the channel fetch command, by data id, each for the document it was sent
// to. A body lives only as long as that document: it is handed to that document alone and goes
// when the next document of its web view commits, so nothing a page left unfetched is ever open
// to a later page nor kept for the rest of the process. One lock, held for one insert, one
// removal or one sweep; ids come from one process-wide counter that wraps at 2^32.
class ChannelDataQueue {
 public:
  // Any thread. Parks the body for `document` under a new id. A body for a document that has
  // already been followed by another is not kept: nothing could fetch it.
  std::uint32_t push(const DocumentRef& document, ChannelBody body);
  // Any thread. Removes and returns the body under `id` when it was parked for `document`; an
  // entry of another document (of this web view or another) is left where it is.
  std::optional<ChannelBody> take(std::uint32_t id, const DocumentRef& document);
  // Main thread. `document` has just committed in its web view: the bodies of that web view's
  // earlier documents go.
  void document_committed(const DocumentRef& document);

 private:
  struct Entry {
    DocumentRef document;
    ChannelBody body;
  };

  std::atomic<std::uint32_t> next_id_{0};
  std::mutex mutex_;
  std::map<std::uint32_t, Entry> entries_;
  // The generation of the last document committed in each web view (those seen so far).
  std::map<std::string, std::uint64_t, std::less<>> committed_;
};

// Evaluates a script in one document of a web view (any thread); dropped when that document is
// no longer the one the web view shows.
using ScriptSink = std::function<void(const DocumentRef& document, std::string script)>;

// Sends `body` to the page callback `callback_id` of `document`: as a script when small,
// through the queue otherwise. `index` is the page channel's message index; reply channels
// have none.
void channel_send(ChannelDataQueue& queue, const ScriptSink& evaluate, const DocumentRef& document,
                  std::uint32_t callback_id, std::optional<std::uint64_t> index, ChannelBody body);

// A channel the page handed to a command; it belongs to the document that handed it over, and
// its messages, the end message included, reach no other. Sends the end message when it is let
// go, and then gives back its share of the web view's channels.
class PageChannel {
 public:
  PageChannel(std::uint32_t callback_id, DocumentRef document, ChannelDataQueue& queue,
              ScriptSink evaluate, support::QuotaShare share = {});
  ~PageChannel();
  PageChannel(const PageChannel&) = delete;
  PageChannel& operator=(const PageChannel&) = delete;

  std::uint32_t id() const { return callback_id_; }
  void send(ChannelBody body);

 private:
  std::uint32_t callback_id_;
  DocumentRef document_;
  ChannelDataQueue& queue_;
  ScriptSink evaluate_;
  std::atomic<std::uint64_t> counter_{0};
  support::QuotaShare share_;
};

// Reads a channel argument, "__CHANNEL__:" + an unsigned 32-bit number, into its callback id;
// the error is the inner text of the argument error.
Result<std::uint32_t> parse_channel_argument(const nlohmann::json& value);

// The channel fetch command of `caller`: the body stored for it under the request's
// Bridge-Channel-Id header. A body parked for another document is "data not found", as if it
// were not there.
Reply fetch_channel_data(ChannelDataQueue& queue, const Headers& headers,
                         const DocumentRef& caller);

}  // namespace keymoor::bridge

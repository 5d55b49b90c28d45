#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "bridge/message.h"
#include "bridge/transport/posted_message_reply.h"
#include "support/error.h"

// The posted-message endpoint: bridge messages that a page posts as JSON text through the web
// view's native message channel, answered by evaluated scripts.
namespace keymoor::bridge {

// A bridge message as posted:
//   {"cmd": text, "callback": u32, "error": u32, "payload": any JSON value,
//    "options": {"headers": {name: text}, "customProtocolIpcBlocked": bool} or null or absent,
//    "__BRIDGE_INVOKE_KEY__": text}
// Other members, of the message and of its options, are ignored.
struct PostedMessage {
  std::string cmd;
  std::uint32_t callback = 0;
  std::uint32_t error = 0;
  nlohmann::json payload;
  Headers headers;  // options.headers, validated
  bool custom_protocol_ipc_blocked = false;
  std::string invoke_key;
};

// Parses and validates a posted text. The error is the description that the page's console
// shows after "JSON error: ": the JSON parser's own for text that is not JSON, otherwise one
// naming the member at fault, such as "missing field `cmd`" or, for a header whose name is not
// an HTTP token or whose value holds a byte other than tab or 0x20..0x7E,
// "invalid header `name` `value`".
Result<PostedMessage> parse_posted_message(std::string_view text);

// "console.error(" + the JSON string of "JSON error: " + the description + ")".
std::string posted_message_error_script(const Error& error);

// The invoke request of a parsed message posted by the document at `page_url`.
InvokeRequest posted_invoke_request(PostedMessage message, std::string page_url);

// Handles one text posted by a document of one web view: dropped when the web view is gone;
// answered with the console error script through `deliver` when it does not parse; otherwise
// handed to `entry` with a reply path that turns the first reply into a PostedReply for
// `deliver` (from any thread).
void handle_posted_message(std::string_view text, std::string page_url,
                           const std::function<bool()>& webview_exists,
                           const std::function<void(InvokeRequest, ReplyPath)>& entry,
                           std::function<void(PostedReply)> deliver);

}  // namespace keymoor::bridge

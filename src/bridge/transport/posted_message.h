#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "bridge/message.h"
#include "bridge/transport/posted_message_reply.h"
#include "support/error.h"

// The posted-message endpoint: bridge messages that a page posts as JSON text through the web
// view's native message channel, answered by evaluated scripts.
namespace keymoor::bridge {

// The longest posted text the bridge reads, in bytes of UTF-8. Pages whose security policy
// blocks the "ipc" scheme send every call this way, and the largest payloads of the catalogue
// are RGBA pixels written as JSON arrays of byte values ("plugin:image|new"; the icons of menu
// items and tray icons): up to four bytes of text per byte of pixels. Even then 16 MiB holds
// an image of 1024 x 1023 pixels with room for the rest of the message, sixteen times the
// pixels of the 256 x 256 default window icon. Every frame of a web view can post, foreign
// ones included, and a text is parsed on the user-interface thread into a tree many times its
// size, so longer texts are refused before anything copies or parses them.
inline constexpr std::size_t kMaxPostedMessageBytes = 16 * 1024 * 1024;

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

// The invoke key of a posted text, found without parsing it: the page-side sender writes the
// key as the last member of the message, so the text must end with
// `"__BRIDGE_INVOKE_KEY__":"<key>"}`, JSON white space allowed between the tokens, the member
// coming after a "," or a "{". The key's alphabet has neither quote nor backslash, so its value
// is everything between its quotes and may hold no backslash. Nothing when the text does not
// end so. Only a text that then parses is a bridge message; this only says which key it would
// carry.
std::optional<std::string_view> trailing_invoke_key(std::string_view text);

// Why a posted text is dropped unread: the standard-error line when it is longer than
// kMaxPostedMessageBytes or does not end with `invoke_key` (as trailing_invoke_key finds it,
// compared in constant time); nothing when it may be parsed. The key line is the one the
// message entry writes for a wrong key; as the command is not read before the key, it names
// the command "".
std::optional<std::string> posted_text_refusal(std::string_view text,
                                               std::string_view invoke_key);

// "bridge: dropped a posted text of " + size + " bytes: bridge messages have at most " +
// kMaxPostedMessageBytes + " bytes".
std::string posted_text_too_long_line(std::size_t size);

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

// Handles one text posted by a document of one web view, which posted_text_refusal() has let
// through: dropped when the web view is gone; answered with the console error script through
// `deliver` when it does not parse; otherwise handed to `entry` with a reply path that turns
// the first reply into a PostedReply for `deliver` (from any thread). What `entry` returns
// does not matter here: a refused message is answered by nothing.
void handle_posted_message(std::string_view text, std::string page_url,
                           const std::function<bool()>& webview_exists,
                           const std::function<bool(InvokeRequest, ReplyPath)>& entry,
                           std::function<void(PostedReply)> deliver);

}  // namespace keymoor::bridge

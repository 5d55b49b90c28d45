#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "bridge/channels/channel.h"
#include "bridge/message.h"

// The posted-message reply path: a reply becomes a script evaluated in the page or, where the
// page can fetch large bodies over the protocol endpoint, a send on the call's reply channel.
namespace keymoor::bridge {

enum class ReplyChannels : std::uint8_t { Allowed, Blocked };

// Allowed when the page had not found the protocol endpoint blocked
// (options.customProtocolIpcBlocked false) and the command is not the channel fetch command.
ReplyChannels reply_channels_for(bool custom_protocol_ipc_blocked, std::string_view cmd);

// Evaluate this script in the page that posted the message.
struct ScriptEvaluation {
  std::string script;
};

// Send this body on the reply channel of callback id `channel`: JSON text or raw bytes.
struct ReplyChannelSend {
  std::uint32_t channel = 0;
  std::variant<std::string, Bytes> body;
};

using PostedReply = std::variant<ScriptEvaluation, ReplyChannelSend>;

// What the page gets for `reply` to the message with these ids:
// - failure with value V: the reply script for `error` and V written as JSON;
// - raw bytes B: a channel send of B when channels are allowed, otherwise the reply script for
//   `callback` and the JSON array of B's byte values;
// - JSON text J: a channel send of J when channels are allowed and J begins with "{" or "[",
//   otherwise the reply script for `callback` and J (checked; see reply_script).
PostedReply posted_reply(Reply reply, std::uint32_t callback, std::uint32_t error,
                         ReplyChannels channels);

}  // namespace keymoor::bridge

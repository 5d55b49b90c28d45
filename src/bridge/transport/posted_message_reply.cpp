/*
 * Chooses how a reply travels back to the page: as a script to evaluate or as a body on the reply
 * channel. reply_channels_for settles once per message whether channels may be used, and
 * posted_reply combines that with the kind of reply.
 */
#include "bridge/transport/posted_message_reply.h"

#include <utility>

#include "bridge/json_text.h"
#include "bridge/transport/reply_script.h"

namespace keymoor::bridge {
namespace {

std::string byte_array_json(const Bytes& bytes) {
  std::string text;
  // A byte takes at most three digits and a comma, plus the two brackets: {0, 255} becomes
  // "[0,255]", 7 characters of the 10 reserved.
  text.reserve(bytes.size() * 4 + 2);
  text.push_back('[');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i != 0) text.push_back(',');
    text += std::to_string(bytes[i]);
  }
  text.push_back(']');
  return text;
}

}  // namespace

ReplyChannels reply_channels_for(bool custom_protocol_ipc_blocked, std::string_view cmd) {
  return !custom_protocol_ipc_blocked && cmd != channel_fetch_command ? ReplyChannels::Allowed
                                                                     : ReplyChannels::Blocked;
}

PostedReply posted_reply(Reply reply, std::uint32_t callback, std::uint32_t error,
                         ReplyChannels channels) {
  const bool channels_allowed = channels == ReplyChannels::Allowed;
  switch (reply.kind) {
    // Failures go out as a script even when channels are allowed.
    case Reply::Kind::Failure:
      return ScriptEvaluation{run_callback_script(error, json_dump(reply.failure))};
    case Reply::Kind::Bytes:
      if (channels_allowed) return ReplyChannelSend{callback, std::move(reply.bytes)};
      return ScriptEvaluation{run_callback_script(callback, byte_array_json(reply.bytes))};
    case Reply::Kind::Json:
      // The empty test must precede front(). Scalars such as 12 or "text" take the script path
      // below.
      if (channels_allowed && !reply.json.empty() &&
          (reply.json.front() == '{' || reply.json.front() == '[')) {
        return ReplyChannelSend{callback, std::move(reply.json)};
      }
      return ScriptEvaluation{reply_script(callback, reply.json, error)};
  }
  // Undefined behaviour if reached, so a new Reply::Kind needs its own case above.
  std::unreachable();
}

}  // namespace keymoor::bridge

#pragma once

#include <string>
#include <string_view>

#include "bridge/message.h"
#include "platform/shell.h"
#include "support/error.h"

// Turns a POST that a page sent to the "ipc" protocol into an invoke request. The checks run
// in a fixed order and the first failure ends decoding; its text is what the page receives.
namespace keymoor::bridge {

// The command name carried by a protocol address such as "ipc://localhost/plugin%3Aapp%7Cversion"
// or "http://ipc.localhost/plugin%3Aapp%7Cversion": the path without its leading "/",
// percent-decoded, with byte sequences that are not valid UTF-8 replaced by U+FFFD.
std::string command_name_from_uri(std::string_view uri);

// Decodes in this order: command name; content type ("unknown content type"); invoke key;
// Origin (the page URL); callback id; error id; body by content type. Every request header is
// kept. The method is not looked at.
Result<InvokeRequest> decode_protocol_request(platform::ProtocolRequest request);

}  // namespace keymoor::bridge

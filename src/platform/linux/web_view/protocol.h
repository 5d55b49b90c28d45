#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>

#include "platform/linux/loop/main_queue.h"
#include "platform/shell.h"

namespace keymoor::platform::gtk {

using ProtocolHandler = std::function<void(ProtocolRequest, ProtocolResponder)>;

// Serves the "ipc" protocol in every web view of the context. Pages reach it by fetch from
// http and https documents alike, so it is registered as secure and CORS-enabled.
void register_protocol(WebKitWebContext* context);

// Hands one request to the window's handler. The request's body is not read: asking the
// engine for a body that holds a Blob or File crashes the process (see protocol.cpp).
void dispatch_protocol_request(WebKitURISchemeRequest* request, const ProtocolHandler& handler,
                               const std::shared_ptr<MainQueue>& queue);

}  // namespace keymoor::platform::gtk

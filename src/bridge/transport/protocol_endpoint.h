#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "bridge/message.h"
#include "platform/shell.h"
#include "support/error.h"

// The "ipc" protocol endpoint of a web view: which answer each request gets, and the reply
// path that turns a reply into a response. Every response built here but the refusal of a
// wrong invoke key carries "access-control-allow-origin: *" and
// "access-control-expose-headers: Bridge-Response", so that the page may read it and its
// `Bridge-Response` header.
namespace keymoor::bridge {

// Answer to the web view's preflight: 200, empty body, "access-control-allow-headers: *".
platform::ProtocolResponse preflight_response();
// 405, text/plain "only POST and OPTIONS are allowed".
platform::ProtocolResponse method_not_allowed_response();
// 500, text/plain "failed to acquire webview reference".
platform::ProtocolResponse missing_webview_response();
// 500, text/plain, the decoding error's text.
platform::ProtocolResponse decode_failure_response(const Error& error);
// 200 with `Bridge-Response` "ok" (JSON text as application/json, raw bytes as
// application/octet-stream) or "error" (the failure value written as JSON, application/json).
platform::ProtocolResponse reply_response(Reply reply);
// 403 and nothing else: no header, not even those that let a page read a response, and no
// body. The page's fetch fails as on a network error, so page code learns nothing and no
// callback of the page-side sender runs.
platform::ProtocolResponse key_refused_response();

// Whether the engine lost a POST's body on the way: it came empty without the sender's
// "Bridge-Body: none", which marks the only bodies it sends empty (no bytes to send).
bool body_went_missing(const platform::ProtocolRequest& request);
// The answer to such a request: key_refused_response(), so that the page's fetch fails and
// its sender sends this and every later message of the document as a posted text, which no
// engine loses. The command never runs with anything but the page's arguments.
platform::ProtocolResponse missing_body_response();
// "bridge: " + the command as JSON + " came without its body; the page now posts its messages
// instead".
std::string missing_body_line(std::string_view cmd);

// Handles one request to the endpoint of one web view. OPTIONS is answered at once without
// looking at any header. A POST is answered at once when the web view is gone or the request
// does not decode; otherwise the invoke request goes to `entry` with a reply path that answers
// through `respond` (from any thread, the first reply only). When `entry` returns false (the
// invoke key did not match, and the reply path is never called) the request is answered at
// once with key_refused_response(): the engine keeps a request and its body until it is
// answered, so one left pending would let any document grow the process without limit. Any
// other method gets 405.
void handle_protocol_request(platform::ProtocolRequest request,
                             const std::function<bool()>& webview_exists,
                             const std::function<bool(InvokeRequest, ReplyPath)>& entry,
                             platform::ProtocolResponder respond);

}  // namespace keymoor::bridge

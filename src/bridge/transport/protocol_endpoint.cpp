#include "bridge/transport/protocol_endpoint.h"

#include <string>
#include <string_view>
#include <utility>

#include "bridge/json_text.h"
#include "bridge/transport/one_shot_reply.h"
#include "bridge/transport/protocol_decoder.h"
#include "bridge/transport/protocol_headers.h"

namespace keymoor::bridge {
namespace {

using platform::ProtocolResponse;

// Every response leaves through here, so none can miss the headers the page needs to read it.
ProtocolResponse with_cors(ProtocolResponse response) {
  response.headers.emplace_back("access-control-allow-origin", "*");
  response.headers.emplace_back("access-control-expose-headers", "Bridge-Response");
  return response;
}

ProtocolResponse text_response(std::uint16_t status, std::string_view text) {
  ProtocolResponse response;
  response.status = status;
  response.headers.emplace_back("content-type", "text/plain");
  response.body = std::string(text);
  return with_cors(std::move(response));
}

}  // namespace

ProtocolResponse preflight_response() {
  ProtocolResponse response;
  response.status = 200;
  response.headers.emplace_back("access-control-allow-headers", "*");
  return with_cors(std::move(response));
}

ProtocolResponse method_not_allowed_response() {
  return text_response(405, "only POST and OPTIONS are allowed");
}

ProtocolResponse missing_webview_response() {
  return text_response(500, "failed to acquire webview reference");
}

ProtocolResponse decode_failure_response(const Error& error) {
  return text_response(500, error.message);
}

ProtocolResponse reply_response(Reply reply) {
  ProtocolResponse response;
  response.status = 200;
  switch (reply.kind) {
    case Reply::Kind::Json:
      response.headers.emplace_back("content-type", "application/json");
      response.headers.emplace_back("Bridge-Response", "ok");
      response.body = std::move(reply.json);
      break;
    case Reply::Kind::Bytes:
      response.headers.emplace_back("content-type", "application/octet-stream");
      response.headers.emplace_back("Bridge-Response", "ok");
      response.body = std::move(reply.bytes);
      break;
    case Reply::Kind::Failure:
      response.headers.emplace_back("content-type", "application/json");
      response.headers.emplace_back("Bridge-Response", "error");
      response.body = json_dump(reply.failure);
      break;
  }
  return with_cors(std::move(response));
}

ProtocolResponse key_refused_response() {
  ProtocolResponse response;
  response.status = 403;
  return response;
}

bool body_went_missing(const platform::ProtocolRequest& request) {
  return request.method == "POST" && request.body.empty() &&
         find_header(request.headers, "Bridge-Body") != "none";
}

ProtocolResponse missing_body_response() { return key_refused_response(); }

std::string missing_body_line(std::string_view cmd) {
  return "bridge: " + json_string(cmd) +
         " came without its body; the page now posts its messages instead";
}

void handle_protocol_request(platform::ProtocolRequest request,
                             const std::function<bool()>& webview_exists,
                             const std::function<bool(InvokeRequest, ReplyPath)>& entry,
                             platform::ProtocolResponder respond) {
  if (request.method == "OPTIONS") {
    respond(preflight_response());
    return;
  }
  if (request.method != "POST") {
    respond(method_not_allowed_response());
    return;
  }
  if (!webview_exists()) {
    respond(missing_webview_response());
    return;
  }
  Result<InvokeRequest> invoke = decode_protocol_request(std::move(request));
  if (!invoke) {
    respond(decode_failure_response(invoke.error()));
    return;
  }
  ReplyPath path = one_shot([respond](Reply reply) { respond(reply_response(std::move(reply))); });
  if (!entry(std::move(*invoke), std::move(path))) respond(key_refused_response());
}

}  // namespace keymoor::bridge

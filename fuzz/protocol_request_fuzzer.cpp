// The POST decoder of the "ipc" protocol endpoint, fed whole requests as a page could send
// them. The input is framed as text lines:
//
//   method LF uri LF (name ":" value LF)* LF body
//
// A header line without ":" is a name with an empty value; one space after ":" is dropped so
// that seeds read naturally (a second space stays part of the value). Everything after the
// first empty line is the body, byte for byte. Missing parts are empty.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "bridge/channels/channel.h"
#include "bridge/json_text.h"
#include "bridge/transport/protocol_decoder.h"
#include "fuzz_support.h"
#include "platform/shell.h"
#include "support/url.h"

namespace {

using keymoor::Result;
using keymoor::bridge::InvokeRequest;
using keymoor::fuzz::reference_header;
using keymoor::fuzz::reference_u32;
using keymoor::fuzz::require;
using keymoor::platform::ProtocolRequest;

// Takes the text up to the next LF (or to the end) off the front of `input`.
std::string_view next_line(std::string_view& input) {
  const std::size_t end = input.find('\n');
  const std::string_view line = input.substr(0, end);
  input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
  return line;
}

ProtocolRequest frame(std::string_view input) {
  ProtocolRequest request;
  request.method = std::string(next_line(input));
  request.uri = std::string(next_line(input));
  while (!input.empty()) {
    const std::string_view line = next_line(input);
    if (line.empty()) break;
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
      request.headers.emplace_back(std::string(line), std::string());
      continue;
    }
    std::string_view value = line.substr(colon + 1);
    if (value.starts_with(' ')) value.remove_prefix(1);
    request.headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
  }
  request.body.assign(input.begin(), input.end());
  return request;
}

// Every text the decoder may fail with; anything else reaching a page is a fault.
bool is_known_failure(std::string_view text) {
  static constexpr std::string_view kExact[] = {
      "unknown content type",
      "missing Bridge-Invoke-Key header",
      "Bridge invoke key header value must be a string",
      "missing Origin header",
      "Origin header value must be a string",
      "Origin header is not a valid URL",
      "missing Bridge-Callback header",
      "Bridge callback header value must be a string",
      "Bridge callback header value must be a numeric string",
      "missing Bridge-Error header",
      "Bridge error header value must be a string",
      "Bridge error header value must be a numeric string",
      "parse error: incomplete JSON text",
      "JSON nesting deeper than 128 levels",
  };
  for (std::string_view known : kExact) {
    if (text == known) return true;
  }
  if (text.starts_with("content type ") && text.ends_with(" is not implemented")) return true;
  // The JSON reader's own descriptions: a syntax fault with its position, or a number too
  // large for a double, named as written.
  return text.starts_with("parse error at line ") || text.starts_with("number overflow parsing '");
}

bool same_request(const InvokeRequest& a, const InvokeRequest& b) {
  return a.cmd == b.cmd && a.callback == b.callback && a.error == b.error &&
         a.page_url == b.page_url && a.body == b.body && a.headers == b.headers &&
         a.invoke_key == b.invoke_key;
}

bool same_outcome(const Result<InvokeRequest>& a, const Result<InvokeRequest>& b) {
  if (a.has_value() != b.has_value()) return false;
  return a ? same_request(*a, *b) : a.error().message == b.error().message;
}

// The channel fetch command reads its data id from the headers the decoder kept.
void check_channel_fetch(const InvokeRequest& invoke) {
  using keymoor::bridge::Reply;
  keymoor::bridge::ChannelDataQueue queue;
  const keymoor::bridge::DocumentRef page{"main", 1};
  const std::uint32_t text_id = queue.push(page, std::string("{\"parked\":true}"));
  const std::uint32_t bytes_id = queue.push(page, keymoor::bridge::Bytes{1, 2, 3});
  const Reply reply = keymoor::bridge::fetch_channel_data(queue, invoke.headers, page);

  const auto header = reference_header(invoke.headers, "bridge-channel-id");
  bool visible = header.has_value();
  if (header) {
    for (char c : *header) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte != '\t' && (byte < 0x20 || byte > 0x7E)) visible = false;
    }
  }
  const auto id = visible ? reference_u32(*header) : std::nullopt;
  if (!id) {
    require(reply.kind == Reply::Kind::Failure && reply.failure == "missing channel id header",
            "a request without a readable channel id is refused");
  } else if (*id == text_id) {
    require(reply.kind == Reply::Kind::Json && reply.json == "{\"parked\":true}",
            "the parked JSON text comes back as it was stored");
  } else if (*id == bytes_id) {
    require(reply.kind == Reply::Kind::Bytes && reply.bytes == keymoor::bridge::Bytes{1, 2, 3},
            "the parked bytes come back as they were stored");
  } else {
    require(reply.kind == Reply::Kind::Failure && reply.failure == "data not found",
            "an id with nothing parked is not found");
  }
}

void check_success(const ProtocolRequest& request, const InvokeRequest& invoke) {
  require(invoke.cmd == keymoor::bridge::command_name_from_uri(request.uri),
          "the command is the one its address names");
  require(keymoor::fuzz::is_well_formed_utf8(invoke.cmd), "the command name is valid UTF-8");
  require(invoke.headers == request.headers, "every request header is kept, in order");

  const auto key = reference_header(request.headers, "bridge-invoke-key");
  require(key && invoke.invoke_key == *key, "the invoke key is the header's value");
  const auto origin = reference_header(request.headers, "origin");
  require(origin && invoke.page_url == *origin, "the page address is the Origin header");
  require(keymoor::url::parse(invoke.page_url).has_value(), "the page address is a URL");

  const auto callback = reference_header(request.headers, "bridge-callback");
  const auto error = reference_header(request.headers, "bridge-error");
  require(callback && reference_u32(*callback) == invoke.callback,
          "the callback id is the header's number, within 32 bits");
  require(error && reference_u32(*error) == invoke.error,
          "the error id is the header's number, within 32 bits");

  if (const auto* bytes = std::get_if<keymoor::bridge::Bytes>(&invoke.body)) {
    require(*bytes == request.body, "a raw body is passed on byte for byte");
  } else {
    const auto& value = std::get<nlohmann::json>(invoke.body);
    require(request.body.empty() ? value == nlohmann::json::object() : true,
            "an empty JSON body reads as {}");
    require(keymoor::fuzz::json_depth(value) <= keymoor::bridge::kMaxJsonNesting,
            "no JSON body is nested deeper than the limit");
  }
  check_channel_fetch(invoke);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const ProtocolRequest request = frame(keymoor::fuzz::text_of(data, size));

  const Result<InvokeRequest> first = keymoor::bridge::decode_protocol_request(request);
  const Result<InvokeRequest> second = keymoor::bridge::decode_protocol_request(request);
  require(same_outcome(first, second), "decoding the same request twice gives the same result");

  if (first) {
    check_success(request, *first);
  } else {
    require(is_known_failure(first.error().message), "the failure is one of the decoder's texts",
            first.error().message);
  }
  return 0;
}

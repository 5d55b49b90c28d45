#include "bridge/transport/protocol_decoder.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "bridge/json_text.h"
#include "bridge/transport/media_type.h"
#include "bridge/transport/protocol_headers.h"
#include "support/url.h"
#include "support/utf8.h"

namespace keymoor::bridge {
namespace {

constexpr std::string_view kOctetStream = "application/octet-stream";
constexpr std::string_view kJson = "application/json";

// The path of an absolute address: after the authority, before any query or fragment.
std::string_view path_of(std::string_view uri) {
  // Cut first, so that a slash or "://" inside a query cannot be taken for part of the address.
  uri = uri.substr(0, uri.find_first_of("?#"));
  const std::size_t authority = uri.find("://");
  if (authority != std::string_view::npos) {
    // The search starts behind the "://", so its own slashes are not mistaken for the path. An
    // address that ends after the host has an empty path.
    const std::size_t path = uri.find('/', authority + 3);
    return path == std::string_view::npos ? std::string_view() : uri.substr(path);
  }
  // "scheme:path" without an authority; engines do not report these for the endpoint.
  const std::size_t colon = uri.find(':');
  return colon == std::string_view::npos ? uri : uri.substr(colon + 1);
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%" followed by two hex digits becomes that byte; any other "%" stays as it is.
std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text: "%41" becomes "A", while a trailing "%4" is copied as
    // it is.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = hex_value(text[i + 1]);
      const int low = hex_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out.push_back(static_cast<char>(high * 16 + low));
        // The loop adds the third step. Decoded bytes are not looked at again, so "%2541" gives
        // "%41" and not "A".
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

std::string_view trim_whitespace(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Parameters play no part, so "application/json; charset=utf-8" still counts as JSON. `essence`
// must be given in lower case.
bool same_essence(const MediaType& media_type, std::string_view essence) {
  return media_type.essence() == essence;
}

// A header that must be present, read as text.
Result<std::string_view> text_header(const Headers& headers, std::string_view name,
                                     std::string_view missing, std::string_view not_text) {
  // The view returned points into `headers` and is valid only as long as they are.
  const std::optional<std::string_view> value = find_header(headers, name);
  if (!value) return fail(std::string(missing));
  if (!is_visible_header_value(*value)) return fail(std::string(not_text));
  return *value;
}

// Tells three faults apart, each with the caller's wording: header absent, value not readable as
// text, and text that is not a decimal 32-bit number.
Result<std::uint32_t> id_header(const Headers& headers, std::string_view name,
                                std::string_view missing, std::string_view not_text,
                                std::string_view not_number) {
  const Result<std::string_view> text = text_header(headers, name, missing, not_text);
  if (!text) return std::unexpected(text.error());
  const std::optional<std::uint32_t> id = parse_decimal_u32(*text);
  if (!id) return fail(std::string(not_number));
  return *id;
}

// Whether an Origin header's text is a URL. A document sends the same text with every call, so
// the last text found valid on this thread is not parsed again.
bool is_url(std::string_view text) {
  thread_local std::string last_valid;
  if (!last_valid.empty() && text == last_valid) return true;
  if (!url::parse(text)) return false;
  last_valid.assign(text);
  return true;
}

}  // namespace

std::string command_name_from_uri(std::string_view uri) {
  std::string_view path = path_of(uri);
  if (path.starts_with('/')) path.remove_prefix(1);
  return utf8::well_formed(percent_decode(path));
}

Result<InvokeRequest> decode_protocol_request(platform::ProtocolRequest request) {
  InvokeRequest invoke;
  invoke.cmd = command_name_from_uri(request.uri);
  const Headers& headers = request.headers;

  // Content type: anything that does not read as text is taken for raw bytes, as is a
  // request without one.
  MediaType content_type{"application", "octet-stream", {}};
  std::string content_type_text(kOctetStream);
  if (const std::optional<std::string_view> value = find_header(headers, "content-type");
      value && is_visible_header_value(*value)) {
    std::optional<MediaType> parsed = parse_media_type(*value);
    if (!parsed) return fail("unknown content type");
    content_type = std::move(*parsed);
    content_type_text = std::string(trim_whitespace(*value));
  }

  const Result<std::string_view> key =
      text_header(headers, "Bridge-Invoke-Key", "missing Bridge-Invoke-Key header",
                  "Bridge invoke key header value must be a string");
  if (!key) return std::unexpected(key.error());
  invoke.invoke_key = std::string(*key);

  const Result<std::string_view> origin = text_header(
      headers, "Origin", "missing Origin header", "Origin header value must be a string");
  if (!origin) return std::unexpected(origin.error());
  if (!is_url(*origin)) return fail("Origin header is not a valid URL");
  invoke.page_url = std::string(*origin);

  const Result<std::uint32_t> callback =
      id_header(headers, "Bridge-Callback", "missing Bridge-Callback header",
                "Bridge callback header value must be a string",
                "Bridge callback header value must be a numeric string");
  if (!callback) return std::unexpected(callback.error());
  invoke.callback = *callback;

  const Result<std::uint32_t> error =
      id_header(headers, "Bridge-Error", "missing Bridge-Error header",
                "Bridge error header value must be a string",
                "Bridge error header value must be a numeric string");
  if (!error) return std::unexpected(error.error());
  invoke.error = *error;

  if (same_essence(content_type, kOctetStream)) {
    invoke.body = std::move(request.body);
  } else if (same_essence(content_type, kJson)) {
    if (request.body.empty()) {
      invoke.body = nlohmann::json::object();
    } else {
      const std::string_view text(reinterpret_cast<const char*>(request.body.data()),
                                  request.body.size());
      Result<nlohmann::json> value = parse_json_text(text);
      if (!value) return std::unexpected(std::move(value.error()));
      invoke.body = std::move(*value);
    }
  } else {
    return fail("content type " + content_type_text + " is not implemented");
  }

  invoke.headers = std::move(request.headers);
  return invoke;
}

}  // namespace keymoor::bridge

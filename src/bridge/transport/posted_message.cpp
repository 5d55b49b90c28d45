#include "bridge/transport/posted_message.h"

#include <limits>
#include <utility>

#include "bridge/json_text.h"
#include "bridge/transport/invoke_key_check.h"
#include "bridge/transport/one_shot_reply.h"
#include "bridge/transport/protocol_headers.h"

namespace keymoor::bridge {
namespace {

using json = nlohmann::json;

// How a value that has the wrong type is named in an error: numbers by their value, so that
// "-1" or "4294967296" shows why it is not an id, everything else by its kind.
std::string found(const json& value) {
  switch (value.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return "a boolean";
    case json::value_t::string: return "a string";
    case json::value_t::array: return "an array";
    case json::value_t::object: return "an object";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float: return json_dump(value);
    case json::value_t::binary:
    case json::value_t::discarded: break;
  }
  return "an unsupported value";
}

// `member` is the name as the page wrote it, with its parent where it is nested, such as
// `options.headers`.
std::string invalid(std::string_view member, std::string_view expected, const json& value) {
  return "invalid `" + std::string(member) + "`: expected " + std::string(expected) +
         ", found " + found(value);
}

// The pointer leads into `message` and is good only while that value is unchanged. A member that
// is present but null counts as found, so {"cmd": null} is reported as the wrong type and not as
// missing.
Result<const json*> required(const json& message, const char* key) {
  const auto it = message.find(key);
  if (it == message.end()) return fail("missing field `" + std::string(key) + "`");
  return &*it;
}

Result<std::string> text_member(const json& message, const char* key) {
  const Result<const json*> value = required(message, key);
  if (!value) return std::unexpected(value.error());
  if (!(*value)->is_string()) return fail(invalid(key, "a string", **value));
  return (*value)->get<std::string>();
}

Result<std::uint32_t> id_member(const json& message, const char* key) {
  const Result<const json*> value = required(message, key);
  if (!value) return std::unexpected(value.error());
  // Negative numbers and numbers with a fraction are stored as other kinds and fail here. The
  // range test then lets 4294967295 through and refuses 4294967296, which the cast would otherwise
  // turn into 0.
  if ((*value)->is_number_unsigned()) {
    const auto id = (*value)->get<std::uint64_t>();
    if (id <= std::numeric_limits<std::uint32_t>::max()) return static_cast<std::uint32_t>(id);
  }
  return fail(invalid(key, "an unsigned 32-bit integer", **value));
}

// Absent and null both mean no headers. One bad header fails the whole message; none is dropped
// silently.
Result<Headers> headers_option(const json& options) {
  Headers headers;
  const auto it = options.find("headers");
  if (it == options.end() || it->is_null()) return headers;
  if (!it->is_object()) return fail(invalid("options.headers", "an object or null", *it));
  for (const auto& [name, value] : it->items()) {
    if (!value.is_string()) {
      return fail("invalid header `" + name + "`: expected a string, found " + found(value));
    }
    // A reference is enough here, since the text is copied only once it has passed the checks.
    const std::string& text = value.get_ref<const std::string&>();
    if (!is_http_token(name) || !is_visible_header_value(text)) {
      return fail("invalid header `" + name + "` `" + text + "`");
    }
    headers.emplace_back(name, text);
  }
  return headers;
}

constexpr std::string_view kKeyName = "\"__BRIDGE_INVOKE_KEY__\"";

// Where `text[0, end)` ends once JSON white space at its end is left out.
std::size_t before_space(std::string_view text, std::size_t end) {
  while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\n' ||
                     text[end - 1] == '\r')) {
    --end;
  }
  return end;
}

// Whether `text[0, end)` ends with `token` once white space is left out; `end` then moves to
// where the token starts.
bool ends_with_token(std::string_view text, std::size_t& end, std::string_view token) {
  const std::size_t stop = before_space(text, end);
  if (stop < token.size() || text.substr(stop - token.size(), token.size()) != token) return false;
  end = stop - token.size();
  return true;
}

// Absent and null both read as not blocked.
Result<bool> blocked_option(const json& options) {
  const auto it = options.find("customProtocolIpcBlocked");
  if (it == options.end() || it->is_null()) return false;
  if (!it->is_boolean()) {
    return fail(invalid("options.customProtocolIpcBlocked", "a boolean", *it));
  }
  return it->get<bool>();
}

}  // namespace

std::optional<std::string_view> trailing_invoke_key(std::string_view text) {
  std::size_t end = text.size();
  if (!ends_with_token(text, end, "}") || !ends_with_token(text, end, "\"")) return std::nullopt;
  const std::size_t closing = end;
  const std::size_t opening = closing == 0 ? std::string_view::npos : text.rfind('"', closing - 1);
  if (opening == std::string_view::npos) return std::nullopt;
  const std::string_view key = text.substr(opening + 1, closing - opening - 1);
  if (key.find('\\') != std::string_view::npos) return std::nullopt;
  end = opening;
  if (!ends_with_token(text, end, ":") || !ends_with_token(text, end, kKeyName)) {
    return std::nullopt;
  }
  end = before_space(text, end);
  if (end == 0 || (text[end - 1] != ',' && text[end - 1] != '{')) return std::nullopt;
  return key;
}

std::optional<std::string> posted_text_refusal(std::string_view text,
                                               std::string_view invoke_key) {
  if (text.size() > kMaxPostedMessageBytes) return posted_text_too_long_line(text.size());
  const std::optional<std::string_view> key = trailing_invoke_key(text);
  if (key && invoke_key_matches(*key, invoke_key)) return std::nullopt;
  return invoke_key_mismatch_line(key.value_or(""), "");
}

std::string posted_text_too_long_line(std::size_t size) {
  return "bridge: dropped a posted text of " + std::to_string(size) +
         " bytes: bridge messages have at most " + std::to_string(kMaxPostedMessageBytes) +
         " bytes";
}

// Members are checked in a fixed order (cmd, callback, error, payload, options, invoke key), so a
// message with several faults reports only the first of them.
Result<PostedMessage> parse_posted_message(std::string_view text) {
  Result<json> parsed = parse_json_text(text);
  if (!parsed) return std::unexpected(std::move(parsed.error()));
  json& message = *parsed;
  if (!message.is_object()) {
    return fail("invalid bridge message: expected an object, found " + found(message));
  }

  PostedMessage posted;
  Result<std::string> cmd = text_member(message, "cmd");
  if (!cmd) return std::unexpected(std::move(cmd.error()));
  posted.cmd = std::move(*cmd);

  const Result<std::uint32_t> callback = id_member(message, "callback");
  if (!callback) return std::unexpected(callback.error());
  posted.callback = *callback;

  const Result<std::uint32_t> error = id_member(message, "error");
  if (!error) return std::unexpected(error.error());
  posted.error = *error;

  const auto payload = message.find("payload");
  if (payload == message.end()) return fail("missing field `payload`");
  // Moved, because a payload can be large; required() would give a const pointer and force a copy.
  // Null is a valid payload, only absence is an error.
  posted.payload = std::move(*payload);

  // Anything but an object or null is refused, so "options": [] is an error and not an empty set
  // of options.
  if (const auto options = message.find("options");
      options != message.end() && !options->is_null()) {
    if (!options->is_object()) return fail(invalid("options", "an object or null", *options));
    Result<Headers> headers = headers_option(*options);
    if (!headers) return std::unexpected(std::move(headers.error()));
    posted.headers = std::move(*headers);
    const Result<bool> blocked = blocked_option(*options);
    if (!blocked) return std::unexpected(blocked.error());
    posted.custom_protocol_ipc_blocked = *blocked;
  }

  // Only presence and type are checked here; the key is passed on uncompared.
  Result<std::string> key = text_member(message, "__BRIDGE_INVOKE_KEY__");
  if (!key) return std::unexpected(std::move(key.error()));
  posted.invoke_key = std::move(*key);
  return posted;
}

std::string posted_message_error_script(const Error& error) {
  // The description can contain text from the page, such as a header name; writing it as a JSON
  // string keeps it inside the literal.
  return "console.error(" + json_string("JSON error: " + error.message) + ")";
}

// Takes the message by value and empties it. The blocked flag has no place in the request, so the
// caller has to read it beforehand.
InvokeRequest posted_invoke_request(PostedMessage message, std::string page_url) {
  InvokeRequest invoke;
  invoke.cmd = std::move(message.cmd);
  invoke.callback = message.callback;
  invoke.error = message.error;
  invoke.page_url = std::move(page_url);
  invoke.body = std::move(message.payload);
  invoke.headers = std::move(message.headers);
  invoke.invoke_key = std::move(message.invoke_key);
  return invoke;
}

void handle_posted_message(std::string_view text, std::string page_url,
                           const std::function<bool()>& webview_exists,
                           const std::function<bool(InvokeRequest, ReplyPath)>& entry,
                           std::function<void(PostedReply)> deliver) {
  if (!webview_exists()) return;
  Result<PostedMessage> message = parse_posted_message(text);
  if (!message) {
    deliver(ScriptEvaluation{posted_message_error_script(message.error())});
    return;
  }
  const ReplyChannels channels =
      reply_channels_for(message->custom_protocol_ipc_blocked, message->cmd);
  const std::uint32_t callback = message->callback;
  const std::uint32_t error = message->error;
  (void)entry(posted_invoke_request(std::move(*message), std::move(page_url)),
              one_shot([deliver = std::move(deliver), callback, error, channels](Reply reply) {
                deliver(posted_reply(std::move(reply), callback, error, channels));
              }));
}

}  // namespace keymoor::bridge

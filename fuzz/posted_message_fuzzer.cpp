// The posted-message parser, fed texts as a page posts them through the engine's message
// channel, and the scripts that answer them: the console error for a text that is not a
// bridge message, and the reply scripts that carry a value back to the page.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "bridge/channels/channel.h"
#include "bridge/json_text.h"
#include "bridge/transport/posted_message.h"
#include "bridge/transport/posted_message_reply.h"
#include "fuzz_support.h"

namespace {

using keymoor::Result;
using keymoor::bridge::PostedMessage;
using keymoor::fuzz::require;
using json = nlohmann::json;

// Must match the text the reply builder writes, character for character; embedded_json_of appends
// the callback id and ", " to it.
constexpr std::string_view kRunCallback = "window.__BRIDGE_INTERNALS__.runCallback(";

// Payloads are compared as written text because JSON equality is looser: 1 and 1.0 compare equal
// as values but are written differently.
bool same_message(const PostedMessage& a, const PostedMessage& b) {
  return a.cmd == b.cmd && a.callback == b.callback && a.error == b.error &&
         keymoor::bridge::json_dump(a.payload) == keymoor::bridge::json_dump(b.payload) &&
         a.headers == b.headers && a.custom_protocol_ipc_blocked == b.custom_protocol_ipc_blocked &&
         a.invoke_key == b.invoke_key;
}

// Two failures are the same outcome only if their messages agree, so a varying error text is
// caught as well.
bool same_outcome(const Result<PostedMessage>& a, const Result<PostedMessage>& b) {
  if (a.has_value() != b.has_value()) return false;
  return a ? same_message(*a, *b) : a.error().message == b.error().message;
}

// The form HTTP allows for a header name: at least one character, each a letter, a digit or one of
// the listed signs. A space or a colon is refused.
bool is_token(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    const bool alphanumeric =
        (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!alphanumeric && std::string_view("!#$%&'*+-.^_`|~").find(c) == std::string_view::npos) {
      return false;
    }
  }
  return true;
}

// The rule for header values: tab and printable ASCII only. An empty value passes, and any byte of
// a non-ASCII character is refused.
bool is_visible(std::string_view text) {
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte != '\t' && (byte < 0x20 || byte > 0x7E)) return false;
  }
  return true;
}

// The message written back as a page would post it.
std::string repost(const PostedMessage& message) {
  // Starts as an object so that a message without headers is written with `{}` and not null. An
  // object keeps one value per name, so of a repeated name the last would remain.
  json headers = json::object();
  for (const auto& [name, value] : message.headers) headers[name] = value;
  json text = {
      {"cmd", message.cmd},
      {"callback", message.callback},
      {"error", message.error},
      {"payload", message.payload},
      {"options",
       {{"headers", headers}, {"customProtocolIpcBlocked", message.custom_protocol_ipc_blocked}}},
      {"__BRIDGE_INVOKE_KEY__", message.invoke_key}};
  return keymoor::bridge::json_dump(text);
}

// The JSON text inside a runCallback script for `id`: as it stands, or taken out of its
// JSON.parse('…') form. A quote or line break that is not escaped would end the script's
// string early, which is a fault.
std::string embedded_json_of(std::string_view script, std::uint32_t id) {
  // For id 7 the script must begin with `window.__BRIDGE_INTERNALS__.runCallback(7, `. The
  // separator is part of the head, so id 70 cannot pass for 7.
  const std::string head = std::string(kRunCallback) + std::to_string(id) + ", ";
  require(script.starts_with(head) && script.ends_with(")"),
          "a reply script calls runCallback with the expected id");
  // The extra 1 drops the call's closing bracket, which the check above has shown to be there.
  std::string_view inner = script.substr(head.size(), script.size() - head.size() - 1);
  constexpr std::string_view kOpen = "JSON.parse('";
  constexpr std::string_view kClose = "')";
  if (!inner.starts_with(kOpen)) return std::string(inner);
  require(inner.ends_with(kClose), "the JSON.parse form is closed");
  // Cuts 12 characters in front and 2 behind: `JSON.parse('{}')` has 16, which leaves `{}`.
  inner = inner.substr(kOpen.size(), inner.size() - kOpen.size() - kClose.size());
  std::string out;
  for (std::size_t i = 0; i < inner.size(); ++i) {
    const char c = inner[i];
    require(c != '\'' && c != '\n' && c != '\r',
            "the JSON.parse string has no bare quote or break");
    // Undoes only the JavaScript string layer; the JSON inside keeps its own escapes for the JSON
    // reader.
    if (c != '\\') {
      out.push_back(c);
      continue;
    }
    // Has to come before the next character is read, which would otherwise lie past the end.
    require(i + 1 < inner.size(), "no lone backslash ends the JSON.parse string");
    // Advancing here consumes the escaped character, so the quote in `\'` is not taken for a bare
    // one and the second half of `\\` does not start a new escape.
    const char escaped = inner[++i];
    require(escaped == '\\' || escaped == '\'' || escaped == 'n' || escaped == 'r',
            "the JSON.parse string uses only its four escapes");
    // Backslash and n become a line break, while two backslashes and n become one backslash and n,
    // which the JSON reader then takes as its own escape.
    out.push_back(escaped == 'n' ? '\n' : escaped == 'r' ? '\r' : escaped);
  }
  return out;
}

void check_error_script(const keymoor::Error& error) {
  const std::string script = keymoor::bridge::posted_message_error_script(error);
  constexpr std::string_view kHead = "console.error(";
  require(script.starts_with(kHead) && script.ends_with(")"), "the answer is one console.error");
  const std::string_view argument =
      std::string_view(script).substr(kHead.size(), script.size() - kHead.size() - 1);
  // The argument is parsed as a whole, so a quote in the error text that was left unescaped would
  // end the string early and show up here as invalid JSON.
  const Result<json> value = keymoor::bridge::parse_json_text(argument);
  require(value && value->is_string(), "console.error gets one JSON string");
  const auto& text = value->get_ref<const std::string&>();
  require(text.starts_with("JSON error: "), "the console text starts with \"JSON error: \"");
}

void check_replies(const PostedMessage& message) {
  using keymoor::bridge::Reply;
  using keymoor::bridge::ReplyChannels;
  // Whether a reply may travel by channel depends on the page's blocked flag and on the command;
  // the same choice is passed to both replies below.
  const ReplyChannels channels =
      keymoor::bridge::reply_channels_for(message.custom_protocol_ipc_blocked, message.cmd);

  // A command that fails with the page's own value hands it back unchanged.
  const auto failure = keymoor::bridge::posted_reply(Reply::fail(message.payload), message.callback,
                                                     message.error, channels);
  // Null when the reply is a channel send, which a failure must not be, whatever `channels` says.
  const auto* script = std::get_if<keymoor::bridge::ScriptEvaluation>(&failure);
  require(script != nullptr, "a failure is always answered by a script");
  // The script is expected to carry the error id, so a failure delivered to the success callback
  // is caught here too.
  const Result<json> echoed =
      keymoor::bridge::parse_json_text(embedded_json_of(script->script, message.error));
  require(
      echoed && keymoor::bridge::json_dump(*echoed) == keymoor::bridge::json_dump(message.payload),
      "the failure value reaches the page as it was");

  // Any text a command answers with reaches the page as valid JSON: itself, or the parser's
  // description sent to the error callback.
  const auto success = keymoor::bridge::posted_reply(Reply::ok_json(message.cmd), message.callback,
                                                     message.error, channels);
  // A channel send carries the success callback's id, and is accepted only if the choice above
  // allowed it.
  if (const auto* send = std::get_if<keymoor::bridge::ReplyChannelSend>(&success)) {
    require(channels == ReplyChannels::Allowed && send->channel == message.callback,
            "only an allowed reply channel carries the answer");
  } else {
    const std::string& text = std::get<keymoor::bridge::ScriptEvaluation>(success).script;
    // The command name doubles as arbitrary reply text. `true` is valid JSON and must reach the
    // success callback; `plugin:app|version` is not, so the script must call the error callback
    // instead.
    const bool valid = keymoor::bridge::check_json_text(message.cmd).has_value();
    const std::string embedded = embedded_json_of(text, valid ? message.callback : message.error);
    require(keymoor::bridge::check_json_text(embedded).has_value(),
            "a reply script embeds valid JSON");
  }
}

void check_success(const PostedMessage& message) {
  for (const auto& [name, value] : message.headers) {
    require(is_token(name) && is_visible(value), "only valid headers pass");
  }
  // Counted by the fuzzers' own walker: `[[1]]` has depth 2, and a bare scalar 0.
  require(keymoor::fuzz::json_depth(message.payload) <= keymoor::bridge::kMaxJsonNesting,
          "no payload is nested deeper than the limit");

  // Checks that the parser drops or alters nothing it accepted: written out by repost and read
  // again, every compared field must come back. The detail shows the second reading, or the error
  // if there was none.
  const Result<PostedMessage> again = keymoor::bridge::parse_posted_message(repost(message));
  require(again && same_message(*again, message), "a message posted again reads the same",
          again ? repost(*again) : again.error().message);

  // The page address is a fixed stand-by value here, and the comparison below covers only the
  // fields taken from the message.
  const keymoor::bridge::InvokeRequest invoke =
      keymoor::bridge::posted_invoke_request(message, "https://keymoor.example/");
  // The body is read as JSON because a posted payload is JSON; std::get throws if the variant
  // holds bytes, which ends the run as well.
  require(invoke.cmd == message.cmd && invoke.callback == message.callback &&
              invoke.error == message.error && invoke.headers == message.headers &&
              invoke.invoke_key == message.invoke_key &&
              std::get<json>(invoke.body) == message.payload,
          "the invoke request carries the message unchanged");

  check_replies(message);
}

}  // namespace

// The key is looked for before anything parses a text: what the scan finds must be what the
// parser reads, and only a text ending with the process's key may go on to the parser.
void check_key_scan(std::string_view text, const Result<PostedMessage>& parsed) {
  const std::optional<std::string_view> key = keymoor::bridge::trailing_invoke_key(text);
  if (parsed && key) require(parsed->invoke_key == *key, "the scan finds the key the parser reads");
  const std::string_view process_key = "Hx0.&[A=7r}Qd#b-9^Zp";
  const bool admitted = !keymoor::bridge::posted_text_refusal(text, process_key).has_value();
  require(admitted == (key == process_key && text.size() <= keymoor::bridge::kMaxPostedMessageBytes),
          "only a text that ends with the process's key is let through");
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = keymoor::fuzz::text_of(data, size);
  const Result<PostedMessage> first = keymoor::bridge::parse_posted_message(text);
  const Result<PostedMessage> second = keymoor::bridge::parse_posted_message(text);
  require(same_outcome(first, second), "parsing the same text twice gives the same result");
  if (first) {
    check_success(*first);
  } else {
    check_error_script(first.error());
  }
  check_key_scan(text, first);
  return 0;
}

// The argument decoders, fed an invocation body as a page sends it: the input is read with
// the bridge's own JSON reader, and input that is not JSON becomes a raw-bytes body. The same
// body then goes through the argument sets of several commands: a window `label`, the `x`/`y`
// numbers of a monitor lookup, a listener's `event`, `target` and `handler`, an `eventId`, a
// `channel`, and the shell opener's `path`/`with`.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "bridge/channels/channel.h"
#include "bridge/dispatch/arguments.h"
#include "bridge/json_text.h"
#include "fuzz_support.h"
#include "plugins/event/event_name.h"
#include "plugins/event/event_target.h"
#include "plugins/shell/program_table.h"

namespace {

using keymoor::Result;
using keymoor::bridge::Invocation;
using keymoor::bridge::InvokeBody;
using keymoor::fuzz::require;
using json = nlohmann::json;

// Both labels of every invocation built here, so a label argument that falls back to the caller
// can be recognised by this value.
constexpr std::string_view kCaller = "main";

// Copies the body, so every check decodes the same input under its own command name. The name
// matters because the decoders repeat it in their error messages.
Invocation invocation_of(const InvokeBody& body, std::string command) {
  Invocation invocation;
  invocation.window_label = std::string(kCaller);
  invocation.webview_label = std::string(kCaller);
  invocation.command = std::move(command);
  invocation.body = body;
  return invocation;
}

// The member as sent (null included), or nullptr; a bytes body has none.
const json* member(const InvokeBody& body, const char* key) {
  // Nothing is found in a bytes body, nor in JSON that is not an object, such as `[1]`. The
  // pointer returned below points into `body` and lives no longer than it.
  const auto* value = std::get_if<json>(&body);
  if (value == nullptr || !value->is_object()) return nullptr;
  const auto it = value->find(key);
  // Keeps absent and null apart: `{}` gives nullptr for "label", while `{"label":null}` gives a
  // pointer to a null value.
  return it == value->end() ? nullptr : &*it;
}

// Needed beside member(), which returns nullptr both for a bytes body and for a JSON body without
// the key, though the label decoders must treat the two differently.
bool is_bytes(const InvokeBody& body) {
  return std::holds_alternative<keymoor::bridge::Bytes>(body);
}

void require_argument_error(const keymoor::Error& error, std::string_view key,
                            std::string_view command) {
  const std::string head =
      "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: ";
  // The size comparison is strict, so a message that stops after "invalid args `label` for command
  // `title`: " fails: a reason has to follow.
  require(error.message.starts_with(head) && error.message.size() > head.size(),
          "an argument failure is the argument error naming its key and command", error.message);
}

void check_labels(const InvokeBody& body) {
  const Invocation invocation = invocation_of(body, "title");
  const json* label = member(body, "label");
  // One expectation serves both decoders because invocation_of gives the window and the web view
  // the same label.
  for (const Result<std::string>& decoded : {keymoor::bridge::window_label_argument(invocation),
                                             keymoor::bridge::webview_label_argument(invocation)}) {
    // A bytes body must be refused, but JSON without the member counts as an absent label, even
    // when it is no object. So `[1]`, `{}` and `{"label":null}` decode, and `{"label":7}` does
    // not.
    const bool readable =
        !is_bytes(body) && (label == nullptr || label->is_null() || label->is_string());
    require(decoded.has_value() == readable, "a label decodes exactly when it is text or absent");
    if (!decoded) {
      require_argument_error(decoded.error(), "label", "title");
      continue;
    }
    // `{"label":""}` decodes but does not count as named, so the caller's "main" is expected, just
    // as for null.
    const bool named = label != nullptr && label->is_string() && !label->get<std::string>().empty();
    require(*decoded == (named ? label->get<std::string>() : std::string(kCaller)),
            "an absent, null or empty label names the caller");
  }
}

void check_point(const InvokeBody& body) {
  const Invocation invocation = invocation_of(body, "monitor_from_point");
  // Both keys are tried separately, so `{"x":1}` must give a value for "x" and an argument error
  // for "y".
  for (const char* key : {"x", "y"}) {
    const Result<double> decoded = keymoor::bridge::required_argument<double>(invocation, key);
    const json* value = member(body, key);
    // Unlike a label, a coordinate has no fallback: absent and null are refused. Integers count as
    // numbers too, so 3 is as good as 3.5, while "3" is not.
    require(decoded.has_value() == (value != nullptr && value->is_number()),
            "a coordinate decodes exactly when it is a JSON number");
    if (!decoded) {
      require_argument_error(decoded.error(), key, "monitor_from_point");
      continue;
    }
    // NaN never equals itself, so two NaNs are accepted as the same value by the second test.
    require(*decoded == value->get<double>() ||
                (std::isnan(*decoded) && std::isnan(value->get<double>())),
            "a coordinate keeps its value");
  }
}

// Unsigned 32-bit arguments: whole numbers in range and nothing else, never a boolean, a
// fraction or a wrapped negative.
void check_u32(const InvokeBody& body, const char* key, std::string_view command) {
  const Invocation invocation = invocation_of(body, std::string(command));
  const Result<std::uint32_t> decoded =
      keymoor::bridge::required_argument<std::uint32_t>(invocation, key);
  const json* value = member(body, key);
  // The library also calls unsigned values integers, so both branches may look at the same number.
  // 4294967295 fits and 4294967296 does not; -1 fails the sign test, and 1.0 is stored as a float
  // and matches neither branch. An unsigned value too large for int64 turns negative in the second
  // branch and is refused there as well.
  const bool fits = value != nullptr &&
                    ((value->is_number_unsigned() && value->get<std::uint64_t>() <= UINT32_MAX) ||
                     (value->is_number_integer() && value->get<std::int64_t>() >= 0 &&
                      value->get<std::int64_t>() <= std::int64_t{UINT32_MAX}));
  require(decoded.has_value() == fits, "an id decodes exactly when it is a whole number in range");
  if (!decoded) {
    require_argument_error(decoded.error(), key, command);
    return;
  }
  // Compared as JSON values, so a signed and an unsigned form of the same number are equal.
  require(json(*decoded) == *value, "an id keeps its value");
}

// The event name travels inside single-quoted script strings, so what the rule admits must
// never hold a quote, a backslash or a line break.
void check_event_name(const InvokeBody& body) {
  const Invocation invocation = invocation_of(body, "listen");
  const Result<std::string> text =
      keymoor::bridge::required_argument<std::string>(invocation, "event");
  // Refusal has two stages: a missing or non-text event gets the argument error here, while text
  // that breaks the naming rule gets the rule's own message below.
  if (!text) {
    require_argument_error(text.error(), "event", "listen");
    return;
  }
  const Result<keymoor::plugins::EventName> name = keymoor::plugins::EventName::parse(*text);
  if (!name) {
    require(name.error().message == keymoor::plugins::kEventNameRule,
            "a refused name gets the rule");
    return;
  }
  require(name->text() == *text, "an admitted name is kept as written");
  // Decoded with the fuzzers' own reader, so the parser under test does not vouch for its own idea
  // of UTF-8.
  const auto code_points = keymoor::fuzz::decode_utf8(*text);
  require(code_points.has_value(), "an admitted name is valid UTF-8");
  for (char32_t c : *code_points) {
    // ASCII is checked against a list of what may appear, which also shuts out control characters,
    // quotes and backslashes. Beyond ASCII only the listed separators are refused.
    if (c < 0x80) {
      const bool alphanumeric =
          (c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
      require(alphanumeric || c == U'-' || c == U'/' || c == U':' || c == U'_',
              "an admitted name holds no ASCII punctuation but - / : _");
    } else {
      require(c != 0x2028 && c != 0x2029 && c != 0x85 && c != 0xFEFF,
              "an admitted name holds no line or paragraph separator");
    }
  }
}

void check_event_target(const InvokeBody& body) {
  const Invocation invocation = invocation_of(body, "listen");
  // Asks for raw JSON, so this step leaves the shape of the target to event_target_from_json,
  // which reports its refusals in its own way and not as an argument error.
  const Result<json> value = keymoor::bridge::required_argument<json>(invocation, "target");
  if (!value) {
    require_argument_error(value.error(), "target", "listen");
    return;
  }
  const auto target = keymoor::plugins::event_target_from_json(*value);
  if (!target) {
    require(!target.error().empty(), "a refused target says why");
    return;
  }
  require(keymoor::plugins::has_label(target->kind) || target->label.empty(),
          "only labelled kinds carry a label");
  // Matching has to be reflexive: a listener registered with exactly the emitted target must
  // receive the event.
  require(keymoor::plugins::target_matches(*target, *target), "a target reaches its own listeners");
  // Round brackets matter with this library: braces around a JSON value can build a one-element
  // array instead of a copy.
  const json written(keymoor::plugins::event_target_json(*target));
  const auto read_back = keymoor::plugins::event_target_from_json(written);
  require(read_back && *read_back == *target, "a target written out reads back the same");
}

void check_channel(const InvokeBody& body) {
  const json* value = member(body, "channel");
  // Without a "channel" member the whole JSON body is tried, so an input that is just the string
  // "__CHANNEL__:7" also reaches the parser. A bytes body leaves the pointer null and is skipped.
  if (value == nullptr) value = std::get_if<json>(&body);
  if (value == nullptr) return;
  const Result<std::uint32_t> id = keymoor::bridge::parse_channel_argument(*value);
  constexpr std::string_view kPrefix = "__CHANNEL__:";
  std::optional<std::uint32_t> expected;
  if (value->is_string()) {
    const std::string_view text = value->get_ref<const std::string&>();
    // The reference reader allows one "+" and leading zeros: "__CHANNEL__:+007" is expected to
    // give 7, while the bare prefix and "__CHANNEL__:4294967296" are expected to give nothing.
    if (text.starts_with(kPrefix))
      expected = keymoor::fuzz::reference_u32(text.substr(kPrefix.size()));
  }
  // The values are compared only when there is an id; the first half has by then shown that
  // `expected` is set too.
  require(id.has_value() == expected.has_value() && (!id || *id == *expected),
          "a channel value is the prefix and a 32-bit number, and only that");
  if (!id) {
    // The error depends on the kind of value: a string with wrong content is quoted back as an
    // invalid channel value, anything else is reported as a wrong type.
    require(id.error().message.starts_with(value->is_string() ? "invalid channel value `"
                                                              : "invalid type: "),
            "a refused channel value gets the channel error", id.error().message);
  }
}

// The shell opener's arguments, read as "plugin:shell|open" reads them.
void check_open(const InvokeBody& body) {
  const Invocation invocation = invocation_of(body, "open");
  const Result<std::string> path =
      keymoor::bridge::required_argument<std::string>(invocation, "path");
  const json* path_value = member(body, "path");
  require(path.has_value() == (path_value != nullptr && path_value->is_string()),
          "a path decodes exactly when it is text");
  if (!path) {
    require_argument_error(path.error(), "path", "open");
    return;
  }
  // Two layers: the Result fails when "with" cannot be decoded, and the optional inside it is
  // empty when no program was given.
  const Result<std::optional<std::string>> with =
      keymoor::bridge::optional_argument<std::string>(invocation, "with");
  if (!with) {
    require_argument_error(with.error(), "with", "open");
    return;
  }
  if (!*with) return;
  const std::optional<std::string_view> program = keymoor::plugins::program_for(**with);
  // A name the table does not know yields no program, so there is nothing further to check.
  if (!program) return;
  // With no white space and no slash of either kind, the result can carry neither arguments nor a
  // directory.
  require(!program->empty() && program->find_first_of(" \t\n/\\") == std::string_view::npos,
          "a named program is a bare program name");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = keymoor::fuzz::text_of(data, size);
  InvokeBody body;
  // Input that fails to parse, empty input included, is still used: it becomes the bytes body that
  // the decoders must refuse with an argument error.
  if (Result<json> value = keymoor::bridge::parse_json_text(text)) {
    body = std::move(*value);
  } else {
    body = keymoor::bridge::Bytes(data, data + size);
  }

  // The checks only read `body`, so their order does not affect the results. An early return ends
  // just that check, but a broken invariant aborts the whole run.
  check_labels(body);
  check_point(body);
  check_u32(body, "handler", "listen");
  check_u32(body, "eventId", "unlisten");
  check_event_name(body);
  check_event_target(body);
  check_channel(body);
  check_open(body);
  return 0;
}

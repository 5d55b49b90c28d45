#include "bridge/dispatch/arguments.h"

namespace keymoor::bridge {

std::string argument_error(std::string_view key, std::string_view command,
                           std::string_view description) {
  std::string text = "invalid args `";
  text += key;
  text += "` for command `";
  text += command;
  text += "`: ";
  text += description;
  return text;
}

namespace detail {

Result<const nlohmann::json*> find_member(std::string_view command, const InvokeBody& body,
                                          std::string_view key) {
  const auto* value = std::get_if<nlohmann::json>(&body);
  // A bytes body is an error of its own, so even an optional argument fails here instead of
  // counting as absent.
  if (value == nullptr) {
    return fail(argument_error(key, command,
                               "command " + std::string(command) + " expected a value for key " +
                                   std::string(key) + " but the IPC call used a bytes payload"));
  }
  // An array, string or number body has no members, so a required argument is then reported as a
  // missing key.
  if (!value->is_object()) return nullptr;
  auto member = value->find(key);
  if (member == value->end()) return nullptr;
  // The pointer refers into `body` and is valid only while that body lives unchanged.
  return &*member;
}

std::string missing_key_description(std::string_view command, std::string_view key) {
  return "command " + std::string(command) + " missing required key " + std::string(key);
}

std::string json_error_description(const nlohmann::json::exception& error) {
  std::string_view text = error.what();
  // The library starts every message with "[json.exception.<kind>.<id>] ".
  if (text.starts_with("[json.exception.")) {
    if (auto end = text.find("] "); end != std::string_view::npos) text.remove_prefix(end + 2);
  }
  return std::string(text);
}

std::string not_a_number_description(const nlohmann::json& value) {
  return std::string("type must be number, but is ") + value.type_name();
}

std::string integer_range_description(const nlohmann::json& value, std::string min,
                                      std::string max) {
  return "number " + value.dump() + " is not an integer from " + min + " to " + max;
}

}  // namespace detail

Result<const nlohmann::json*> find_argument(std::string_view command, const InvokeBody& body,
                                            std::string_view key) {
  Result<const nlohmann::json*> member = detail::find_member(command, body, key);
  // Null is folded into absent only here; required_argument calls find_member directly so that it
  // can still tell the two apart.
  if (member && *member != nullptr && (*member)->is_null()) return nullptr;
  return member;
}

Result<const nlohmann::json*> required_value(std::string_view command, const InvokeBody& body,
                                             std::string_view key) {
  Result<const nlohmann::json*> member = detail::find_member(command, body, key);
  if (member && *member == nullptr) {
    return fail(argument_error(key, command, detail::missing_key_description(command, key)));
  }
  return member;
}

Result<const nlohmann::json*> required_value(const Invocation& invocation, std::string_view key) {
  return required_value(invocation.command, invocation.body, key);
}

namespace {

Result<std::string> label_argument(const Invocation& invocation, const std::string& caller) {
  Result<std::optional<std::string>> label = optional_argument<std::string>(invocation, "label");
  if (!label) return std::unexpected(label.error());
  // Only a missing, null or empty label falls back to the caller; a label of another type, such as
  // 5, has already returned an error above.
  if (!*label || (*label)->empty()) return caller;
  return std::move(**label);
}

}  // namespace

Result<std::string> window_label_argument(const Invocation& invocation) {
  return label_argument(invocation, invocation.window_label);
}

Result<std::string> webview_label_argument(const Invocation& invocation) {
  return label_argument(invocation, invocation.webview_label);
}

}  // namespace keymoor::bridge

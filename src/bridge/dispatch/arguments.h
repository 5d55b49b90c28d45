#pragma once

#include <cstdint>
#include <expected>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

#include "bridge/dispatch/command.h"
#include "support/error.h"

// Reading command arguments from an invocation's argument object. Arguments are members named
// in lower camel case ("eventId"); members a command does not read are ignored. Every failure
// is the argument error a page sees, so a command can hand it straight to its reply.
namespace keymoor::bridge {

using InvokeBody = std::variant<nlohmann::json, Bytes>;

inline constexpr std::string_view kWindowNotFound = "window not found";
inline constexpr std::string_view kWebviewNotFound = "webview not found";

// "invalid args `key` for command `command`: description".
std::string argument_error(std::string_view key, std::string_view command,
                           std::string_view description);

// The value of member `key`, or nullptr when the member is absent or null (a body that is not
// an object has no members). Fails when the body is raw bytes: those carry no keys at all.
Result<const nlohmann::json*> find_argument(std::string_view command, const InvokeBody& body,
                                            std::string_view key);

namespace detail {

// The value of member `key` as sent, null included; nullptr when the member is absent.
Result<const nlohmann::json*> find_member(std::string_view command, const InvokeBody& body,
                                          std::string_view key);
std::string missing_key_description(std::string_view command, std::string_view key);

// The JSON library's own description of a failed conversion, without its "[json.exception…] "
// prefix, e.g. "type must be string, but is number".
std::string json_error_description(const nlohmann::json::exception& error);
// "type must be number, but is <type>".
std::string not_a_number_description(const nlohmann::json& value);
// "number <value> is not an integer from <min> to <max>".
std::string integer_range_description(const nlohmann::json& value, std::string min,
                                      std::string max);

// Converts without letting an exception out. Integers are checked for range and for a
// fractional part, and numbers never come from booleans: the JSON library would otherwise
// wrap -1 into 4294967295, truncate 1.5 and read true as 1 without a word.
template <class T>
std::expected<T, std::string> convert(const nlohmann::json& value) {
  if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
    if (!value.is_number()) return std::unexpected(not_a_number_description(value));
    if (value.is_number_unsigned()) {
      const auto number = value.get<std::uint64_t>();
      if (std::in_range<T>(number)) return static_cast<T>(number);
    } else if (value.is_number_integer()) {
      const auto number = value.get<std::int64_t>();
      if (std::in_range<T>(number)) return static_cast<T>(number);
    }
    return std::unexpected(integer_range_description(
        value, std::to_string(std::numeric_limits<T>::min()),
        std::to_string(std::numeric_limits<T>::max())));
  } else if constexpr (std::is_floating_point_v<T>) {
    if (!value.is_number()) return std::unexpected(not_a_number_description(value));
    return value.get<T>();
  } else {
    try {
      return value.get<T>();
    } catch (const nlohmann::json::exception& error) {
      return std::unexpected(json_error_description(error));
    }
  }
}

}  // namespace detail

// A required argument: absent (or null with a type that cannot be null) is an error.
template <class T>
Result<T> required_argument(std::string_view command, const InvokeBody& body,
                            std::string_view key) {
  Result<const nlohmann::json*> found = detail::find_member(command, body, key);
  if (!found) return std::unexpected(found.error());
  if (*found == nullptr) {
    return fail(argument_error(key, command, detail::missing_key_description(command, key)));
  }
  // A member that is present but null is a value of the wrong type, not a missing one.
  const nlohmann::json* value = *found;
  auto converted = detail::convert<T>(*value);
  if (!converted) return fail(argument_error(key, command, converted.error()));
  return std::move(*converted);
}

// A required argument as the value sent, null included, without a copy: a page's arguments may
// hold a megabyte. Absent is the missing-key error. Valid while the invocation's body lives.
Result<const nlohmann::json*> required_value(std::string_view command, const InvokeBody& body,
                                             std::string_view key);
Result<const nlohmann::json*> required_value(const Invocation& invocation, std::string_view key);

// An optional argument: absent and null both give nullopt.
template <class T>
Result<std::optional<T>> optional_argument(std::string_view command, const InvokeBody& body,
                                           std::string_view key) {
  Result<const nlohmann::json*> found = find_argument(command, body, key);
  if (!found) return std::unexpected(found.error());
  if (*found == nullptr) return std::optional<T>();
  auto converted = detail::convert<T>(**found);
  if (!converted) return fail(argument_error(key, command, converted.error()));
  return std::optional<T>(std::move(*converted));
}

template <class T>
Result<T> required_argument(const Invocation& invocation, std::string_view key) {
  return required_argument<T>(invocation.command, invocation.body, key);
}

template <class T>
Result<std::optional<T>> optional_argument(const Invocation& invocation, std::string_view key) {
  return optional_argument<T>(invocation.command, invocation.body, key);
}

// The optional `label` of window commands: absent, null or "" name the calling window.
Result<std::string> window_label_argument(const Invocation& invocation);
// The optional `label` of web view commands: absent, null or "" name the calling web view.
Result<std::string> webview_label_argument(const Invocation& invocation);

}  // namespace keymoor::bridge

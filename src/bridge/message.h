#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

// One bridge invocation in its native form, the same for both transports, and its outcome.
namespace keymoor::bridge {

using Bytes = std::vector<std::uint8_t>;
using Headers = std::vector<std::pair<std::string, std::string>>;

struct InvokeRequest {
  std::string cmd;
  std::uint32_t callback = 0;
  std::uint32_t error = 0;
  std::string page_url;                     // address of the calling document
  std::variant<nlohmann::json, Bytes> body;  // a JSON value, or raw bytes
  Headers headers;
  std::string invoke_key;
};

// Exactly one of: success with JSON text, success with raw bytes, failure with a JSON value.
struct Reply {
  // The enumerator is named like the payload type it announces; the two never meet in code.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
  enum class Kind : std::uint8_t { Json, Bytes, Failure };
#pragma GCC diagnostic pop
  Kind kind = Kind::Json;
  std::string json;       // Kind::Json
  Bytes bytes;            // Kind::Bytes
  nlohmann::json failure;  // Kind::Failure

  static Reply ok_json(std::string text) { return {Kind::Json, std::move(text), {}, {}}; }
  static Reply ok_bytes(std::vector<std::uint8_t> data) { return {Kind::Bytes, {}, std::move(data), {}}; }
  static Reply fail(nlohmann::json value) { return {Kind::Failure, {}, {}, std::move(value)}; }
};

// Takes the one reply of an invocation; callable from any thread, exactly once.
using ReplyPath = std::function<void(Reply)>;

}  // namespace keymoor::bridge

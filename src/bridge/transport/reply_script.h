#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The scripts that hand a reply to a page callback:
//   window.__BRIDGE_INTERNALS__.runCallback(<id>, <embedded JSON>)
namespace keymoor::bridge {

// JSON objects and arrays longer than this many bytes are embedded as JSON.parse('…'), which
// the engine reads much faster than a literal of the same size.
inline constexpr std::size_t kLiteralJsonLimit = 10240;
// The JSON.parse form must stay shorter than this many characters (engines cap string length
// near 2^30); longer texts stay literals.
inline constexpr std::size_t kParseFormLimit = (std::size_t{1} << 30) - 2;

// The form in which JSON text `json` appears in a script: `json` itself, or for an object or
// array longer than kLiteralJsonLimit bytes "JSON.parse('" + `json` escaped + "')", with a
// backslash before every backslash and single quote and line breaks written as \n and \r.
std::string embedded_json(std::string_view json);

// "window.__BRIDGE_INTERNALS__.runCallback(" + id + ", " + embedded_json(json) + ")", for JSON
// text the caller knows to be valid.
std::string run_callback_script(std::uint32_t id, std::string_view json);

// The reply script for callback `id` and JSON text `json`. When `json` is not valid JSON the
// script instead calls `error_id` with the JSON string of the parser's description.
std::string reply_script(std::uint32_t id, std::string_view json, std::uint32_t error_id);

}  // namespace keymoor::bridge

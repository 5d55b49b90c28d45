#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "support/error.h"

// JSON text crossing the bridge: page input parsed without exceptions, reply texts checked, and
// texts written as JSON strings for scripts.
namespace keymoor::bridge {

// Deepest nesting of arrays and objects accepted from a page. Copying, comparing and writing
// a JSON value recurse once per level, so a page must not be able to hand the core a value
// deep enough to exhaust a thread's stack; no bridge payload comes anywhere near this.
inline constexpr std::size_t kMaxJsonNesting = 128;

// Parses one complete JSON text. On failure the error is the parser's description of the
// first fault, with its position ("parse error at line 1, column 5: ...").
Result<nlohmann::json> parse_json_text(std::string_view text);

// Checks that `text` is one complete JSON text without building its value and without a
// nesting limit (for texts the core produced itself). Same error texts as parse_json_text.
Status check_json_text(std::string_view text);

// Destroys `value` in place, leaving it null. The library's own destructor first moves every
// element of a container onto a stack of its own, which for a page's large array (an image's
// million pixel values) takes longer than parsing it did; here each container is emptied
// where it stands, innermost first.
void release_json(nlohmann::json& value);

// `text` as a JSON string literal; bytes that are not valid UTF-8 become U+FFFD.
std::string json_string(std::string_view text);

// `value` written as compact JSON text; invalid UTF-8 inside strings becomes U+FFFD.
std::string json_dump(const nlohmann::json& value);

}  // namespace keymoor::bridge

#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "bridge/message.h"

// Reading the header values that bridge messages carry. Pages control every byte of these, so
// each reader states exactly what it admits.
namespace keymoor::bridge {

// The value of the first header whose name equals `name` without regard to ASCII letter case.
std::optional<std::string_view> find_header(const Headers& headers, std::string_view name);

// True when every byte is a tab or in 0x20..0x7E: the only header values that read as text.
bool is_visible_header_value(std::string_view value);

// True for a non-empty run of HTTP token characters (letters, digits and !#$%&'*+-.^_`|~),
// the only characters a header name may hold.
bool is_http_token(std::string_view text);

// One or more ASCII digits, optionally after a "+", whose value fits in 32 bits. Leading
// zeros are allowed; whitespace, "-" and a lone sign are not.
std::optional<std::uint32_t> parse_decimal_u32(std::string_view text);

}  // namespace keymoor::bridge

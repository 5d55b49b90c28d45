#pragma once

#include <optional>
#include <string_view>

#include "support/url.h"

namespace keymoor::url::detail {

// Host parsing of the URL Standard. `special` selects domain processing (special schemes);
// otherwise the input becomes an opaque host. Bracketed input is an IPv6 address either way.
// Domains are limited to ASCII: a domain that is not ASCII after percent-decoding would need
// IDNA processing and is refused. Labels written in Punycode ("xn--") are kept as written,
// lower-cased, without being decoded.
std::optional<Host> parse_host(std::string_view input, bool special);

}  // namespace keymoor::url::detail

#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

// A quick reader for the JSON texts pages send. The library's parser reads a large payload (an
// image's million pixel values) several times slower than the page wrote it; this one reads
// the common forms in one pass straight into the value.
namespace keymoor::bridge {

// `text` read into the value the library's parser makes of it, member types included (a
// non-negative integer is unsigned, a negative one signed, one out of range a float), or
// nothing: for a malformed text, for nesting deeper than `max_nesting`, and for the few
// well-formed forms it leaves to the library (a byte-order mark, a float that underflows).
// Either way the library's parser is the authority: nothing here means "ask it".
std::optional<nlohmann::json> read_json_quickly(std::string_view text, std::size_t max_nesting);

}  // namespace keymoor::bridge

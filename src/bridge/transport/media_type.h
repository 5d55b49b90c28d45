#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Media types as HTTP writes them in a "content-type" header:
//   type "/" subtype *( OWS ";" OWS [ name "=" ( token / quoted-string ) ] )
// with optional spaces and tabs around the whole value.
namespace keymoor::bridge {

struct MediaType {
  std::string type;     // lower-case
  std::string subtype;  // lower-case
  // Names lower-case; values as written, quoted strings unquoted and unescaped.
  std::vector<std::pair<std::string, std::string>> parameters;

  // "type/subtype", lower-case: what two media types are compared by.
  std::string essence() const { return type + "/" + subtype; }
};

// Nothing when `text` is not a media type.
std::optional<MediaType> parse_media_type(std::string_view text);

}  // namespace keymoor::bridge

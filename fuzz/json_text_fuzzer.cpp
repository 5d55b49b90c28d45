// The JSON reading of page input, held to the JSON library's own parser: the quick reader
// reads a text into exactly the value the library makes of it (each number's kind included)
// or leaves it, and parse_json_text gives the library's verdict on every text, its fault
// description included, within the nesting limit. The library's lexer alone takes a NUL byte
// for the end of the text; here a text is whole only when nothing but whitespace follows its
// value, so a text with a NUL byte is never valid.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/json_reader.h"
#include "bridge/json_text.h"
#include "fuzz_support.h"

namespace {

using keymoor::fuzz::require;
using json = nlohmann::json;

bool same_value(const json& a, const json& b) {
  if (a.type() != b.type() || a.dump() != b.dump()) return false;
  if (!a.is_structured()) return true;
  for (auto left = a.begin(), right = b.begin(); right != b.end(); ++left, ++right) {
    if (!same_value(*left, *right)) return false;
  }
  return true;
}

std::size_t nesting(const json& value) {
  if (!value.is_structured()) return 0;
  std::size_t deepest = 0;
  for (const json& member : value) deepest = std::max(deepest, nesting(member));
  return deepest + 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = keymoor::fuzz::text_of(data, size);
  const json library = json::parse(text, nullptr, /*allow_exceptions=*/false);
  const bool library_reads = !library.is_discarded() && text.find('\0') == std::string_view::npos;
  const bool within_limit = library_reads && nesting(library) <= keymoor::bridge::kMaxJsonNesting;
  const keymoor::Status checked = keymoor::bridge::check_json_text(text);
  require(checked.has_value() == library_reads, "check_json_text's verdict differs", text);

  const std::optional<json> quick = keymoor::bridge::read_json_quickly(
      text, keymoor::bridge::kMaxJsonNesting);
  if (quick) {
    require(within_limit, "the quick reader read a text the library refuses or nests too deep",
            text);
    require(same_value(*quick, library), "the quick reader's value differs from the library's",
            quick->dump() + " against " + library.dump());
  }

  const keymoor::Result<json> parsed = keymoor::bridge::parse_json_text(text);
  require(parsed.has_value() == within_limit, "parse_json_text's verdict differs", text);
  if (parsed) require(same_value(*parsed, library), "parse_json_text's value differs", text);
  return 0;
}

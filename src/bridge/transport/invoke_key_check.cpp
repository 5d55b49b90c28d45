#include "bridge/transport/invoke_key_check.h"

#include <cstddef>

#include "bridge/json_text.h"

namespace keymoor::bridge {
namespace {

constexpr std::size_t kShownBytes = 64;

// `text` as a JSON string, cut after kShownBytes bytes with a note of its full length.
std::string shown(std::string_view text) {
  if (text.size() <= kShownBytes) return json_string(text);
  // The cut counts bytes and may split a UTF-8 character.
  return json_string(text.substr(0, kShownBytes)) + "... (" + std::to_string(text.size()) +
         " bytes)";
}

}  // namespace

bool invoke_key_matches(std::string_view received, std::string_view expected) {
  // A length difference is recorded up front, because the loop looks only at the first
  // expected.size() bytes and would miss a longer key that starts with the right one.
  unsigned difference = received.size() == expected.size() ? 0U : 1U;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // Zero stands in past the end of a short key, so the loop never reads out of bounds.
    const auto got = i < received.size() ? static_cast<unsigned char>(received[i]) : 0U;
    difference |= got ^ static_cast<unsigned char>(expected[i]);
  }
  return difference == 0;
}

std::string invoke_key_mismatch_line(std::string_view received, std::string_view cmd) {
  return "bridge: dropped " + shown(cmd) + ": an invoke key of " +
         std::to_string(received.size()) + " bytes is not this process's key";
}

}  // namespace keymoor::bridge

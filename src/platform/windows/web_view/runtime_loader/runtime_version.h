#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace keymoor::platform::windows {

// A web view runtime's version: major.minor.build.patch, ordered part by part as numbers.
struct RuntimeVersion {
  std::array<std::uint32_t, 4> parts{};

  friend constexpr auto operator<=>(const RuntimeVersion&, const RuntimeVersion&) = default;
};

// The generally available runtime: older ones lack the interfaces web views are made with.
inline constexpr RuntimeVersion kMinimumRuntimeVersion{{86, 0, 616, 0}};

// Exactly four dot-separated decimal parts, each fitting 32 bits ("120.0.2210.91"); anything
// else, a channel name after the numbers included, is no version.
std::optional<RuntimeVersion> parse_runtime_version(std::string_view text);
std::string to_string(const RuntimeVersion& version);

}  // namespace keymoor::platform::windows

#include "support/semver.h"

#include <array>
#include <cstddef>
#include <limits>
#include <optional>

namespace keymoor {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

bool all_digits(std::string_view text) {
  for (char c : text) {
    if (!is_digit(c)) return false;
  }
  return true;
}

// The reason why `text` is no core number, or nothing when it is one.
std::optional<std::string> parse_number(std::string_view text, std::uint64_t& value) {
  if (text.empty() || !all_digits(text)) return "expected major.minor.patch";
  if (text.size() > 1 && text.front() == '0') {
    return "leading zero in `" + std::string(text) + "`";
  }
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  value = 0;
  for (char c : text) {
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (kMax - digit) / 10) return "`" + std::string(text) + "` is too large";
    value = value * 10 + digit;
  }
  return std::nullopt;
}

// Pre-release identifiers that are all digits are numbers and compare as such, so they have
// no leading zeros; build identifiers are opaque text.
enum class NumericIdentifiers : std::uint8_t { NoLeadingZero, AnyText };

// The reason why `list` is no valid dot-separated identifier list, or nothing.
std::optional<std::string> check_identifiers(std::string_view list, NumericIdentifiers rule) {
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = list.find('.', start);
    const std::string_view identifier =
        list.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (identifier.empty()) return "empty identifier";
    for (char c : identifier) {
      if (!is_identifier_char(c)) return "invalid identifier `" + std::string(identifier) + "`";
    }
    if (rule == NumericIdentifiers::NoLeadingZero && identifier.size() > 1 &&
        identifier.front() == '0' && all_digits(identifier)) {
      return "leading zero in `" + std::string(identifier) + "`";
    }
    if (dot == std::string_view::npos) return std::nullopt;
    start = dot + 1;
  }
}

std::optional<std::string> parse_into(std::string_view text, SemanticVersion& version) {
  // The core holds neither "-" nor "+", so the first "+" starts the build part and the first
  // "-" before it the pre-release; both parts may hold more "-".
  const std::size_t plus = text.find('+');
  const std::string_view before_build = text.substr(0, plus);
  const std::size_t minus = before_build.find('-');
  std::string_view core = before_build.substr(0, minus);

  const std::array<std::uint64_t*, 3> numbers{&version.major, &version.minor, &version.patch};
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    const bool last = i + 1 == numbers.size();
    const std::size_t dot = last ? std::string_view::npos : core.find('.');
    if (!last && dot == std::string_view::npos) return "expected major.minor.patch";
    if (auto reason = parse_number(core.substr(0, dot), *numbers[i])) return reason;
    core = last ? std::string_view{} : core.substr(dot + 1);
  }
  if (minus != std::string_view::npos) {
    const std::string_view pre = before_build.substr(minus + 1);
    if (auto reason = check_identifiers(pre, NumericIdentifiers::NoLeadingZero)) return reason;
    version.pre = std::string(pre);
  }
  if (plus != std::string_view::npos) {
    const std::string_view build = text.substr(plus + 1);
    if (auto reason = check_identifiers(build, NumericIdentifiers::AnyText)) return reason;
    version.build = std::string(build);
  }
  return std::nullopt;
}

}  // namespace

Result<SemanticVersion> SemanticVersion::parse(std::string_view text) {
  SemanticVersion version;
  if (auto reason = parse_into(text, version)) {
    return fail("invalid semantic version `" + std::string(text) + "`: " + *reason);
  }
  return version;
}

std::string SemanticVersion::to_string() const {
  std::string text =
      std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  if (!pre.empty()) text += "-" + pre;
  if (!build.empty()) text += "+" + build;
  return text;
}

}  // namespace keymoor

#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "support/error.h"
#include "support/regex.h"

// Which texts a page may hand to the external opener through "plugin:shell|open".
namespace keymoor::plugins {

// Web, mail and telephone addresses: one of the four prefixes, a run of word characters and at
// least one character more.
inline constexpr std::string_view kDefaultOpenPattern =
    R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)";
// Named in the refusal when the scope admits nothing; as a pattern it could match nothing.
inline constexpr std::string_view kNothingOpenPattern = "bridge^";

// Built once at start-up and read-only afterwards, so it is shared between threads without a
// lock.
class OpenScope {
 public:
  // From the shell plug-in's `open` setting: absent (nullptr), null or true give the default
  // pattern, false admits nothing, and a text T admits exactly the texts that T matches as a
  // whole. A text that does not compile fails with "invalid regex " + the anchored pattern +
  // ": " + the engine's description; any other kind of value fails as well.
  static Result<OpenScope> from_setting(const nlohmann::json* open_setting);

  // From the plug-in section of the manifest (plug-in name → settings object).
  static Result<OpenScope> from_plugin_settings(
      const std::map<std::string, nlohmann::json, std::less<>>& plugin_settings);

  // Any thread. Succeeds when the pattern is found somewhere in `path` (an unanchored search);
  // otherwise fails with the refusal the page gets.
  Status check(std::string_view path) const;

  // The pattern a refusal names: the compiled pattern, or kNothingOpenPattern.
  const std::string& pattern_text() const { return pattern_text_; }

 private:
  OpenScope(std::optional<Regex> regex, std::string pattern_text)
      : regex_(std::move(regex)), pattern_text_(std::move(pattern_text)) {}

  std::optional<Regex> regex_;  // nothing: every path is refused
  std::string pattern_text_;
};

}  // namespace keymoor::plugins

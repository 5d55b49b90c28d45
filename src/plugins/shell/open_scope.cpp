#include "plugins/shell/open_scope.h"

#include <utility>

namespace keymoor::plugins {

namespace {

// The text is grouped before it is anchored: "^" + "a|b" + "$" would anchor only the first
// alternative at the start and only the last at the end, and a text ending in a backslash
// would escape the "$" away. Either way the scope would admit far more than its author wrote.
std::string whole_text_pattern(std::string_view text) {
  return "^(?:" + std::string(text) + ")$";
}

Result<OpenScope> invalid(const std::string& pattern, const Error& error) {
  return fail("invalid regex " + pattern + ": " + error.message);
}

}  // namespace

Result<OpenScope> OpenScope::from_setting(const nlohmann::json* open_setting) {
  if (open_setting == nullptr || open_setting->is_null() ||
      (open_setting->is_boolean() && open_setting->get<bool>())) {
    const std::string pattern(kDefaultOpenPattern);
    Result<Regex> regex = Regex::compile(pattern);
    if (!regex) return invalid(pattern, regex.error());
    return OpenScope(std::move(*regex), pattern);
  }
  if (open_setting->is_boolean()) return OpenScope(std::nullopt, std::string(kNothingOpenPattern));
  if (open_setting->is_string()) {
    const auto& text = open_setting->get_ref<const std::string&>();
    std::string pattern = whole_text_pattern(text);
    Result<Regex> regex = Regex::compile(pattern);
    if (!regex) return invalid(pattern, regex.error());
    // The group would otherwise make texts such as "a)(b", which are no expression by
    // themselves, compile into something their author never wrote.
    if (Result<Regex> alone = Regex::compile(text); !alone) return invalid(pattern, alone.error());
    return OpenScope(std::move(*regex), std::move(pattern));
  }
  return fail(std::string("invalid shell plug-in setting `open`: expected true, false or a "
                          "regular expression text, but is ") +
              open_setting->type_name());
}

Result<OpenScope> OpenScope::from_plugin_settings(
    const std::map<std::string, nlohmann::json, std::less<>>& plugin_settings) {
  auto shell = plugin_settings.find("shell");
  if (shell == plugin_settings.end() || shell->second.is_null()) return from_setting(nullptr);
  if (!shell->second.is_object()) {
    return fail(std::string("invalid shell plug-in settings: expected an object, but is ") +
                shell->second.type_name());
  }
  auto open = shell->second.find("open");
  return from_setting(open == shell->second.end() ? nullptr : &*open);
}

Status OpenScope::check(std::string_view path) const {
  if (regex_ && regex_->search(path)) return {};
  return fail("Scoped command argument at position 0 was found, but failed regex validation " +
              pattern_text_);
}

}  // namespace keymoor::plugins

#include "platform/windows/web_view/runtime_loader/loader_settings.h"

#include <array>

namespace keymoor::platform::windows {
namespace {

struct SettingNames {
  std::string_view variable;
  std::string_view policy;
};

constexpr std::array<SettingNames, 6> kSettings{{
    {"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", "BrowserExecutableFolder"},
    {"WEBVIEW2_USER_DATA_FOLDER", "UserDataFolder"},
    {"WEBVIEW2_RELEASE_CHANNELS", "ReleaseChannels"},
    {"WEBVIEW2_CHANNEL_SEARCH_KIND", "ChannelSearchKind"},
    {"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE", "ReleaseChannelPreference"},
    {"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", "AdditionalBrowserArguments"},
}};

const SettingNames& names(LoaderSetting setting) {
  return kSettings[static_cast<std::size_t>(setting)];
}

std::optional<std::string> non_empty(std::optional<std::string> text) {
  if (text && text->empty()) return std::nullopt;
  return text;
}

}  // namespace

std::string_view environment_variable(LoaderSetting setting) { return names(setting).variable; }

std::string policy_key(LoaderSetting setting) {
  return "Software\\Policies\\Microsoft\\Edge\\WebView2\\" + std::string(names(setting).policy);
}

std::optional<std::string> read_loader_setting(const DiscoverySource& source,
                                               LoaderSetting setting) {
  if (auto variable = non_empty(source.environment(environment_variable(setting)))) {
    return variable;
  }
  const std::string key = policy_key(setting);
  // A data folder shared by every program would mix their profiles: no "*" for it.
  const bool every_program = setting != LoaderSetting::UserDataFolder;
  for (const RegistryHive hive : {RegistryHive::Machine, RegistryHive::User}) {
    for (const std::string& id : source.application_ids) {
      if (auto value = non_empty(source.registry_text(hive, RegistryView::Native, key, id))) {
        return value;
      }
    }
    if (every_program) {
      if (auto value = non_empty(source.registry_text(hive, RegistryView::Native, key, "*"))) {
        return value;
      }
    }
  }
  return std::nullopt;
}

}  // namespace keymoor::platform::windows

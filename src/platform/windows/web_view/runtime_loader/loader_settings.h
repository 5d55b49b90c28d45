#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/windows/web_view/runtime_loader/discovery_source.h"

namespace keymoor::platform::windows {

// The settings by which a user or an administrator steers which runtime web views use and
// where their data goes, each given by an environment variable or by a policy.
enum class LoaderSetting {
  BrowserExecutableFolder,
  UserDataFolder,
  ReleaseChannels,
  ChannelSearchKind,
  ReleaseChannelPreference,  // the older form of ChannelSearchKind
  AdditionalBrowserArguments,
};

// "WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", ...
std::string_view environment_variable(LoaderSetting setting);
// "Software\Policies\Microsoft\Edge\WebView2\BrowserExecutableFolder", ...: inside the key,
// the value's name says which program it is for and its text is the setting.
std::string policy_key(LoaderSetting setting);

// The setting's text: the environment variable when set and not empty, else the first policy
// value found, machine-wide (HKLM) policies before the user's (HKCU), and in each the value
// named by the program's most specific application id first, then the value "*" that applies
// to every program ("*" is not honoured for the user data folder). Empty texts count as unset.
std::optional<std::string> read_loader_setting(const DiscoverySource& source,
                                               LoaderSetting setting);

}  // namespace keymoor::platform::windows

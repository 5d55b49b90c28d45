#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/windows/web_view/runtime_loader/discovery_source.h"
#include "platform/windows/web_view/runtime_loader/release_channel.h"
#include "platform/windows/web_view/runtime_loader/runtime_version.h"
#include "support/error.h"

// Finding the web view runtime that this process's web views run on, from what a
// DiscoverySource reads; no system call of its own.
namespace keymoor::platform::windows {

enum class RuntimeSource {
  FixedFolder,     // a browser executable folder named by variable or policy
  MachineInstall,  // installed for every user, found through the Edge updater's HKLM keys
  UserInstall,     // installed for this user only, through its HKCU keys
};

struct WebViewRuntime {
  RuntimeSource source = RuntimeSource::MachineInstall;
  ReleaseChannel channel = ReleaseChannel::Runtime;  // Runtime for a fixed folder
  RuntimeVersion version;
  // The version folder of an installed runtime, or the fixed folder (which holds
  // msedgewebview2.exe); absolute.
  std::string folder;
  // The client library inside `folder`, whose creation export starts an environment.
  std::string client_library;
  // The data folder an environment variable or policy imposes, absolute; it replaces whatever
  // the program asks for.
  std::optional<std::string> imposed_user_data_folder;
  // Browser switches an environment variable or policy adds to the program's own.
  std::optional<std::string> imposed_browser_arguments;
  // "<executable folder>\<executable stem>.WebView2": where data goes when nobody says.
  std::string default_user_data_folder;
  // What a relative data folder is relative to.
  std::string executable_folder;
};

// The runtime to use. A browser executable folder (WEBVIEW2_BROWSER_EXECUTABLE_FOLDER or its
// policy; relative to the executable's folder unless absolute) wins and nothing else is looked
// at. Otherwise the installed runtimes are searched channel by channel in the order that the
// release-channel and search-kind settings give (Runtime, Beta, Dev, Canary by default), and
// in each channel the machine-wide installation before the user's. A runtime counts only when
// the updater says it is installed, names its folder, the folder's version is 86.0.616.0 or
// newer and the client library is there. Fails with a text that says what was looked for.
Result<WebViewRuntime> find_runtime(const DiscoverySource& source);

// The runtime's version as the runtime check reports it: "120.0.2210.91", followed by a space
// and the channel for a preview channel ("121.0.2277.4 beta").
std::string runtime_version_text(const WebViewRuntime& runtime);

// The data folder to give the runtime: the imposed one, else `requested` when not empty
// (relative to the executable's folder unless absolute), else the default one.
std::string user_data_folder_for(const WebViewRuntime& runtime, std::string_view requested);

// The browser switches to start the runtime with: the program's `own`, then those a variable
// or policy imposes, appended as Microsoft's loader appends them.
std::string browser_arguments_for(const WebViewRuntime& runtime, std::string_view own);

// "<folder>\EBWebView\x64\EmbeddedBrowserWebView.dll": the client library of this x64 program.
std::string client_library_path(std::string_view folder);

}  // namespace keymoor::platform::windows

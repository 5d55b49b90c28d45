#pragma once

#include <string>
#include <string_view>
#include <vector>

// The bridge bootstrap: the scripts that every document of a web view runs at its start, before
// any script of its own, and the page scripts of the plug-ins that have one.
namespace keymoor::bridge {

// Operating-system names as the page scripts know them. The Windows engine cannot host new
// schemes, so there the shell's protocols live under "<protocol>.localhost" of the page-facing
// scheme; under any other name the scripts address them as "<protocol>://localhost/".
inline constexpr std::string_view kWindowsOsName = "windows";
inline constexpr std::string_view kLinuxOsName = "linux";
// The page-facing scheme of the shell's protocols on Windows ("https" only for windows that are
// configured to use it, which none is).
inline constexpr std::string_view kPageFacingScheme = "http";

enum class PrototypeFreeze { Off, On };

struct BootstrapValues {
  std::string_view os_name;          // kWindowsOsName on Windows, kLinuxOsName on Linux
  std::string_view protocol_scheme;  // kPageFacingScheme
  std::string_view invoke_key;       // the process's invoke key
  std::string_view window_label;
  std::string_view webview_label;
  // Freezes Object.prototype before anything else of the bridge runs; this system keeps it off.
  PrototypeFreeze prototype_freeze = PrototypeFreeze::Off;
  // The plug-ins' page scripts in plug-in registration order; empty ones are skipped.
  std::vector<std::string_view> plugin_scripts;
};

// The document-start scripts in the order they must run: object creation, the page-side sender
// (the only one that holds the invoke key), metadata, the core bundle, then each non-empty
// plug-in script wrapped as "(function () { " + script + " })();".
std::vector<std::string> bridge_bootstrap(const BootstrapValues& values);

}  // namespace keymoor::bridge

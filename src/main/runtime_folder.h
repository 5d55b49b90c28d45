#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/manifest.h"

namespace keymoor::startup {

inline constexpr std::string_view runtime_folder_variable = "WEBVIEW2_BROWSER_EXECUTABLE_FOLDER";

// The folder the web view runtime must be loaded from: set only for a fixed-runtime
// installation, as the executable's folder joined with the shipped folder. Nothing when the
// choice is another one or the executable's folder is unknown.
std::optional<std::string> fixed_runtime_folder(const app::WebviewInstall& install,
                                                const Result<std::string>& executable_path);

}  // namespace keymoor::startup

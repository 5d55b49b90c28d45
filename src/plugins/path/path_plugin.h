#pragma once

#include <string>
#include <string_view>

#include "app/plugin.h"

namespace keymoor::plugins {

// The path commands speak Windows paths on every build, so the page gets these on every build.
inline constexpr std::string_view kPathSeparator = "\\";
inline constexpr std::string_view kPathDelimiter = ";";

// The path plug-in: its page script gives pages the separator and the list delimiter.
app::Plugin path_plugin();

// The page script, unwrapped: `plugins.path` = {sep, delimiter}.
std::string path_page_script(std::string_view separator = kPathSeparator,
                             std::string_view delimiter = kPathDelimiter);

}  // namespace keymoor::plugins

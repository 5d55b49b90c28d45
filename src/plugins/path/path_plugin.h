#pragma once

#include <string>
#include <string_view>

#include "app/plugin.h"

namespace keymoor::plugins {

// The separator and list delimiter of Windows paths: what the shipped Windows program tells
// pages, and so what the page script says when it is not told otherwise.
inline constexpr std::string_view kPathSeparator = "\\";
inline constexpr std::string_view kPathDelimiter = ";";

// The path plug-in: the path commands, and a page script that gives pages the separator and
// the list delimiter of the paths those commands speak on this build.
app::Plugin path_plugin();

// The page script, unwrapped: `plugins.path` = {sep, delimiter}.
std::string path_page_script(std::string_view separator = kPathSeparator,
                             std::string_view delimiter = kPathDelimiter);

}  // namespace keymoor::plugins

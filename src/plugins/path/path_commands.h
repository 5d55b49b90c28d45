#pragma once

#include <string>
#include <string_view>

#include "app/application.h"
#include "bridge/dispatch/command.h"

// The path plug-in's commands: path text by the build's rules and the folders of the base
// directory codes. Every one answers within the dispatch and none touches a file.
namespace keymoor::plugins {

// The description of a `directory` that is a number but names no base directory:
// "invalid value: N, expected one of: 1, 2, …, 23".
std::string invalid_base_directory_description(std::string_view number);

// Registers "plugin:path|resolve_directory", "|resolve", "|normalize", "|join", "|dirname",
// "|extname", "|basename" and "|is_absolute".
void register_path_commands(bridge::CommandRegistry& registry, app::Application& application);

}  // namespace keymoor::plugins

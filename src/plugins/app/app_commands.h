#pragma once

#include <string_view>

#include "app/application.h"
#include "bridge/dispatch/command.h"

// The app plug-in: what the application says about itself. Every command answers within the
// dispatch. Its listener commands are left unregistered, so dispatch answers them as not found.
namespace keymoor::plugins {

// The version of the desktop window shell that pages are told.
inline constexpr std::string_view kBridgeVersion = "2.10.3";

// Registers "plugin:app|version", "|name", "|identifier", "|bridge_version", "|bundle_type".
void register_app_commands(bridge::CommandRegistry& registry, const app::Application& application);

}  // namespace keymoor::plugins

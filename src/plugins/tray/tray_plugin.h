#pragma once

#include <memory>

#include "app/application.h"
#include "app/plugin.h"
#include "bridge/dispatch/command.h"
#include "plugins/tray/page_tray.h"

namespace keymoor::plugins {

// The tray plug-in: tray icons that pages create ("new"), find and remove by tray id, and change
// by resource id. Every command answers within the dispatch, on the main thread.
app::Plugin tray_plugin();

// The eleven "plugin:tray|…" commands, working on the page trays in `trays`.
void register_tray_commands(bridge::CommandRegistry& registry, app::Application& application,
                            std::shared_ptr<PageTrays> trays);

}  // namespace keymoor::plugins

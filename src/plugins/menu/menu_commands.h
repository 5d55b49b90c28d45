#pragma once

#include "app/application.h"
#include "bridge/dispatch/command.h"
#include "bridge/dispatch/worker_pool.h"

// The menu plug-in's commands: pages build menus from objects in their web view's resource
// table and show them in windows. Everything but showing answers within the dispatch.
namespace keymoor::plugins {

// Registers the nineteen synchronous "plugin:menu|…" commands: making objects, changing what
// menus hold, reading and changing settings, and the two commands that only another desktop
// needs. `application` must outlive every call of them.
void register_menu_commands(bridge::CommandRegistry& registry, app::Application& application);

// Registers "popup", "set_as_window_menu" and "set_as_app_menu", which run on the worker pool
// and reach windows through the event loop. `pool` and `application` must outlive every call.
void register_menu_display_commands(bridge::CommandRegistry& registry, bridge::WorkerPool& pool,
                                    app::Application& application);

}  // namespace keymoor::plugins

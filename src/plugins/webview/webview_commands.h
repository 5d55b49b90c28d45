#pragma once

#include "app/application.h"
#include "bridge/dispatch/command.h"
#include "bridge/dispatch/worker_pool.h"

// The web view plug-in: where web views sit and which exist. Every window holds exactly one web
// view, which carries the window's label. The commands run on the worker pool and reach web
// views only through the event loop; the developer-tools toggle is left unregistered, so
// dispatch answers it as not found.
namespace keymoor::plugins {

// Registers "plugin:webview|webview_position", "|webview_size" and "|get_all_webviews".
// `pool` and `application` must outlive every call of them.
void register_webview_commands(bridge::CommandRegistry& registry, bridge::WorkerPool& pool,
                               app::Application& application);

}  // namespace keymoor::plugins

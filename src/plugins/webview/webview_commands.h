#pragma once

#include "bridge/command.h"
#include "bridge/worker_pool.h"

// The web view plug-in: where web views sit and which exist. Every window holds exactly one web
// view, which carries the window's label. The commands run on the worker pool and reach web
// views only through the event loop; the developer-tools toggle is left unregistered, so
// dispatch answers it as not found.
namespace keymoor::bridge {

// Registers "plugin:webview|webview_position", "|webview_size" and "|get_all_webviews".
// `pool` must outlive every call of them.
void register_webview_commands(CommandRegistry& registry, WorkerPool& pool);

}  // namespace keymoor::bridge

#pragma once

#include "app/application.h"
#include "bridge/dispatch/command.h"
#include "bridge/dispatch/worker_pool.h"

// The window plug-in: read-only queries about windows, monitors and the pointer, and the
// maximise toggle of the page's drag region. Every command runs on the worker pool and reaches
// its window only through the event loop; all but "get_all_windows" take the optional `label`.
namespace keymoor::plugins {

// Registers the 26 "plugin:window|…" commands. `pool` and `application` must outlive every
// call of them.
void register_window_commands(bridge::CommandRegistry& registry, bridge::WorkerPool& pool,
                              app::Application& application);

}  // namespace keymoor::plugins

#pragma once

#include "bridge/command.h"
#include "bridge/worker_pool.h"

// The window plug-in: read-only queries about windows, monitors and the pointer, and the
// maximise toggle of the page's drag region. Every command runs on the worker pool and reaches
// its window only through the event loop; all but "get_all_windows" take the optional `label`.
namespace keymoor::bridge {

// Registers the 26 "plugin:window|…" commands. `pool` must outlive every call of them.
void register_window_commands(CommandRegistry& registry, WorkerPool& pool);

}  // namespace keymoor::bridge

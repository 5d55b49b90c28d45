#pragma once

#include "bridge/dispatch/command.h"
#include "bridge/dispatch/worker_pool.h"
#include "plugins/event/event_system.h"

// The event plug-in: "listen", "unlisten", "emit" and "emit_to". Arguments are decoded within
// the dispatch, so a bad one is refused before anything happens; the work then runs on the
// worker pool ("listen" goes on to the event loop, where the calling web view lives).
namespace keymoor::plugins {

// Registers the four "plugin:event|…" commands. `pool` and `events` must outlive every call.
void register_event_commands(bridge::CommandRegistry& registry, bridge::WorkerPool& pool,
                             EventSystem& events);

}  // namespace keymoor::plugins

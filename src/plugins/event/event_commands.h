#pragma once

#include "bridge/command.h"
#include "bridge/event_system.h"
#include "bridge/worker_pool.h"

// The event plug-in: "listen", "unlisten", "emit" and "emit_to". Arguments are decoded within
// the dispatch, so a bad one is refused before anything happens; the work then runs on the
// worker pool ("listen" goes on to the event loop, where the calling web view lives).
namespace keymoor::bridge {

// Registers the four "plugin:event|…" commands. `pool` and `events` must outlive every call.
void register_event_commands(CommandRegistry& registry, WorkerPool& pool, EventSystem& events);

}  // namespace keymoor::bridge

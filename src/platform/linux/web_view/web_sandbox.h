#pragma once

#include "support/error.h"

namespace keymoor::platform::gtk {

// The engine runs each web process in a bubblewrap sandbox of its own: other mount, network,
// process-id and host-name namespaces, the system's folders read-only, a seccomp filter, the
// session bus reached through a filtering proxy. Pages are shown only inside it. The engine,
// however, runs pages without the sandbox, saying nothing, when
// WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS is set, and it ends the whole program with a crash
// when bubblewrap cannot make its namespaces or show the web process a folder. Errors read
// "the web process sandbox cannot start: " and the reason.

// Before the engine starts: the variable is not set and the engine's two helpers are there.
Status check_web_sandbox();

// From here on, the engine's fatal error for a sandboxed process that did not start ends the
// program the way every failed start does, rather than with a crash: one line on standard
// error, "running the application failed: the web process sandbox cannot start: " and the
// engine's words, and status 101. Bubblewrap has written its own reason on the line before.
// The engine finds out when it starts its first web process, as the first page begins to load,
// so a start that works pays nothing for the check. Other messages go where they went before.
// Once per process; later calls do nothing.
void end_program_on_sandbox_failure();

}  // namespace keymoor::platform::gtk

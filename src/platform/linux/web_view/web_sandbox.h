#pragma once

#include "support/error.h"

namespace keymoor::platform::gtk {

// The engine runs each web process in a bubblewrap sandbox of its own: other mount, network,
// process-id and host-name namespaces, the system's folders read-only, a seccomp filter, the
// session bus reached through a filtering proxy. Pages are shown only inside it. The engine,
// however, ends the whole program with a crash when bubblewrap is missing or fails (cannot
// make its namespaces, cannot show the web process a folder), and runs pages without the
// sandbox, saying nothing, when WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS is set. So this is
// checked before the first web process starts: the variable is not set, the engine's two
// helpers are there, and a trial run of bubblewrap makes the namespaces the engine asks for and
// shows the user's base folders as the engine does. It takes a few milliseconds. The error
// reads "the web process sandbox cannot start: " and the reason.
Status check_web_sandbox();

}  // namespace keymoor::platform::gtk

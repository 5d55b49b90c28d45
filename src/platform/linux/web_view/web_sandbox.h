#pragma once

#include <memory>
#include <thread>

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
// shows the user's base folders as the engine does. The trial runs while the toolkit, the
// engine and the first window start, and its verdict is taken before the first page loads.
// Errors read "the web process sandbox cannot start: " and the reason.
class SandboxTrial {
 public:
  // Checks the variable and the helpers, then starts the trial run without waiting for it.
  static Result<std::unique_ptr<SandboxTrial>> start();
  // Waits for a run nobody asked the verdict of: it takes a few milliseconds.
  ~SandboxTrial();
  SandboxTrial(const SandboxTrial&) = delete;
  SandboxTrial& operator=(const SandboxTrial&) = delete;

  // Waits for the run to end (it has, as a rule, by the time this is asked) and says whether
  // the sandbox can start. Main thread.
  Status verdict();

 private:
  SandboxTrial() = default;

  std::thread runner_;
  Status verdict_;  // written by the runner, read once it has been joined
};

}  // namespace keymoor::platform::gtk

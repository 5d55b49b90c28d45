/*
 * Logs calls on the fake runtime's objects and the rule breaches they make, judged by the current
 * thread and one closed flag shared by the whole process.
 */
#include "calls.h"

#include <string>

#include "event_handlers.h"
#include "fact_log.h"
#include "later.h"

namespace keymoor::fake_runtime {
namespace {
bool controller_closed = false;
}

void call(std::string_view method) {
  fact("call", method);
  // A breach is only logged and the call goes on; one call can record both breaches.
  if (!on_ui_thread()) fact("breach", std::string(method) + " off the UI thread");
  if (controller_closed) fact("breach", std::string(method) + " after Close");
}

void released() {
  if (!on_ui_thread()) fact("breach", "an object of the runtime released off the UI thread");
}

HRESULT not_implemented(std::string_view interface_name, std::string_view method) {
  std::string name(interface_name);
  name.append("::").append(method);
  call(name);
  fact("unimplemented", name);
  return E_NOTIMPL;
}

void mark_closed() { controller_closed = true; }
void mark_reopened() { controller_closed = false; }
bool closed() { return controller_closed; }

// Tokens start at 1, so 0 is never handed out.
long long next_registration_token() {
  static long long next = 0;
  return ++next;
}

}  // namespace keymoor::fake_runtime

#include "platform/windows/system/com_apartment.h"

#include <windows.h>
#include <objbase.h>

namespace keymoor::platform::windows {

void enter_com_apartment() {
  thread_local bool entered = false;
  if (entered) return;
  entered = true;
  // S_FALSE and RPC_E_CHANGED_MODE both leave a usable COM on the thread; a failure to start
  // COM at all leaves the launch to do without, as before.
  (void)CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
}

}  // namespace keymoor::platform::windows

#pragma once

namespace keymoor::platform::windows {

// Initialises COM on the calling thread, apartment-threaded and without OLE1 DDE, the first
// time a thread asks; COM then stays initialised until the thread ends. Every thread that
// launches needs it: ShellExecuteEx may start a handler through COM (packaged mail, telephony
// or browser handlers are), and without COM such a launch can fail without a word. A thread
// that has COM already, in either model, keeps it as it is.
void enter_com_apartment();

}  // namespace keymoor::platform::windows

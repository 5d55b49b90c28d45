#include <windows.h>

#include "platform/program.h"

// The Unicode entry of a GUI-subsystem program. Its arguments are not read: the program takes
// nothing from its command line.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return keymoor::run_program(); }

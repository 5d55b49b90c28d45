#pragma once

namespace keymoor {

// The program itself: assembles the application and runs it, returning the process's exit
// status. Start-up defines it; each back end's process entry calls it (main() on Linux,
// wWinMain on Windows), so the entry can take the form its operating system expects.
int run_program();

}  // namespace keymoor

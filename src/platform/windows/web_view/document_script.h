#pragma once

#include <span>
#include <string>

namespace keymoor::platform::windows {

// The one script the web view runs at the start of every document: window.ipc over the
// runtime's message channel, then `scripts` in their order, each on its own so that one that
// throws does not stop the next.
//
// One script rather than one per entry, because the runtime does not say in which order it runs
// several; and guarded, because it runs them in child frames too, where none of them may act: a
// frame that got them would learn the invoke key. The guard is the script's first statement,
// and it reads window.top, which no page script can redefine (nor has any run yet).
std::string document_start_script(std::span<const std::string> scripts);

}  // namespace keymoor::platform::windows

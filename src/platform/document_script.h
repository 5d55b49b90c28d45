#pragma once

#include <span>
#include <string>
#include <string_view>

namespace keymoor::platform {

// The one script a web view runs at the start of every document: `ipc` (the back end's
// window.ipc), then `scripts` in their order, each on its own so that one that throws does not
// stop the next.
//
// One script rather than one per entry, because an engine need not say in which order it runs
// several; and guarded, because the scripts hold the bridge's invoke key, which neither a child
// frame nor a top-level document of another origin than `origin` (a sub-domain's page, the
// service's host on another port) may ever hold. The guard is the script's first statement and
// returns before anything is defined, so no global, no function and no function's source text
// of such a document has the key. It reads window.top and window.location, which no page script
// can redefine (nor has any run yet).
std::string document_start_script(std::string_view origin, std::string_view ipc,
                                  std::span<const std::string> scripts);

}  // namespace keymoor::platform

#pragma once

#include <string_view>

#include "platform/windows/web_view/runtime_loader/runtime_discovery.h"
#include "platform/windows/web_view/webview2/forward.h"
#include "support/error.h"

// The program's own loader of the Edge web view runtime: it finds the installed runtime and
// starts web view environments in it through the runtime's client library, which it loads at
// run time, so that the program starts (and can say what is missing) without one.
namespace keymoor::platform::windows {

// The runtime this process's web views would use: find_runtime over this process's
// environment variables, the registry (policies and the Edge updater's keys) and the files.
// Reads afresh on every call.
Result<WebViewRuntime> find_webview_runtime();

// Starts a web view environment in `runtime`, with the data folder user_data_folder_for()
// gives for `user_data_folder`. On success the runtime calls `handler` later, on this thread,
// through its message loop, with the environment or the reason it failed; on failure it never
// calls it. The calling thread must be in a single-threaded COM apartment. `options` may be
// null. The client library, once loaded, stays loaded for the life of the process: the
// environment and everything made from it run code inside it.
Status create_environment(const WebViewRuntime& runtime, std::string_view user_data_folder,
                          ICoreWebView2EnvironmentOptions* options,
                          ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

}  // namespace keymoor::platform::windows

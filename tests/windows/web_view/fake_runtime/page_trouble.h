#pragma once

#include <windows.h>

#include <optional>
#include <vector>

#include "platform/windows/web_view/webview2/types.h"

// What goes wrong with the page in this run, as the test's switches ask, counted over the whole
// process (a new browser, and so a new web view, goes on where the one before stopped):
//   KEYMOOR_FAKE_RUNTIME_NAVIGATION_ERROR=<web error status>[:<times>]
//     the first <times> (1 unless given) top-level navigations to a web address fail with that
//     status, as a service out of reach does;
//   KEYMOOR_FAKE_RUNTIME_PROCESS_FAILED=render | render3 | browser | unresponsive | others
//     once a page of the service has loaded: its render process ends (render3: after each of
//     the first three loads), the browser process ends, the page stops answering (reported
//     again and again, see FakeWebView::hang), or processes that are not the page's end (a
//     frame's, the GPU's, kinds a newer runtime might name...);
//   KEYMOOR_FAKE_RUNTIME_KEY=F5
//     the user presses that key once the window's own page has loaded, the first time.
namespace keymoor::fake_runtime {

// The status the next top-level navigation to a web address fails with; none once they are to
// succeed. Each call counts as one navigation.
std::optional<COREWEBVIEW2_WEB_ERROR_STATUS> next_navigation_error();

enum class AfterLoad { Nothing, Fail, Hang };
// What befalls the page after a load of the service that succeeded, with the failures to raise
// for Fail. Each call counts as one load.
AfterLoad after_service_load(std::vector<COREWEBVIEW2_PROCESS_FAILED_KIND>& failures);

// The key to press on the window's own page, the first time it shows; none afterwards.
std::optional<UINT> key_on_own_page();

}  // namespace keymoor::fake_runtime

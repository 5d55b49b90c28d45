#pragma once

#include <string>

namespace keymoor::fake_runtime {

class FakeWebView;

// What the page does once the shell has navigated to the service at `service_uri`: the
// service's page loads, a link takes it to a foreign host, it calls the bridge through the ipc
// protocol (allowed, refused, with a wrong key, a preflight) and through posted texts (a wrong
// key, then a valid call). One step after the other, each once the one before is over; ends
// with "scenario=done".
void start_scenario(FakeWebView& webview, std::wstring service_uri);

}  // namespace keymoor::fake_runtime

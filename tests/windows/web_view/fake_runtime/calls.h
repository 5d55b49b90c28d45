#pragma once

#include <windows.h>

#include <string_view>

// Every method the shell calls on a fake object passes here first. Besides the call itself
// ("call=Interface::method") it records any breach of the runtime's rules that the call makes:
// a call from a thread other than the UI thread ("breach=... off the UI thread") and a call on
// an object of a controller that was closed ("breach=... after Close").
namespace keymoor::fake_runtime {

void call(std::string_view method);
// Every Release of a fake object: the runtime's objects belong to the UI thread, and so does
// each release of them ("breach=... released off the UI thread").
void released();
// For methods outside what the fake offers: recorded as "unimplemented=...", answered E_NOTIMPL.
HRESULT not_implemented(std::string_view interface_name, std::string_view method);
// From the controller's Close on, until a new browser starts (a new environment): the calls
// after that belong to the new one's objects.
void mark_closed();
void mark_reopened();
bool closed();

}  // namespace keymoor::fake_runtime

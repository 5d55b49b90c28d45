#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace keymoor::platform {

// Why the window shows its own page instead of the service.
enum class FailureKind : std::uint8_t {
  Offline,    // the desktop has no network
  NoAnswer,   // the name is not found, the connection is refused, reset or times out
  Untrusted,  // the service's certificate is not one the system trusts
  Crashed,    // the page's web process ended too often in a short time
};

// The window's own page for a service that cannot be shown: the padlock, "Keymoor can't reach
// <host>" (for a crashed page "Keymoor can't show <host>"), the reason in plain words and a
// "Try again" button, which is a plain link to `retry_address`, the address that failed.
//
// The page is loaded as a document of no origin: it gets neither the bridge nor its invoke key,
// and its content-security policy lets it load nothing and run no script.
std::string failure_page(FailureKind kind, std::string_view host, std::string_view retry_address);

// "Keymoor can't reach <host>", or for a crashed page "Keymoor can't show <host>".
std::string failure_heading(FailureKind kind, std::string_view host);

}  // namespace keymoor::platform

#pragma once

#include <functional>
#include <string_view>

#include "platform/shell.h"
#include "support/url.h"

// What keeps the main window on the service: the navigation rule for top-level navigations and
// the page-load hook that puts the link hook script into every loaded page.
namespace keymoor::window {

// A host is inside the service when it is the apex host or ends with "." + the apex host,
// compared byte for byte in the parser's letter case.
bool is_inside_service(std::string_view host, std::string_view apex_host);

// Schemes that the navigation rule hands to the user's default handler. A navigation to any
// other scheme that leaves the service is cancelled without launching anything, so that a page,
// a stored link or a redirect cannot start local programs or protocol handlers.
bool is_launchable_scheme(std::string_view scheme);

// The navigation rule: Allow for URLs inside the service; otherwise launches the URL through
// `launch` (its result is ignored) when its scheme is launchable, and cancels.
platform::NavigationDecision navigation_rule(const url::Url& target, std::string_view apex_host,
                                             const std::function<void(std::string_view)>& launch);

// The handler given to the web view: parses the reported URL text; text that is not a valid
// URL proceeds without being judged.
std::function<platform::NavigationDecision(std::string_view)> make_navigation_handler(
    std::string apex_host, std::function<void(std::string_view)> launch);

// The link hook script with the apex host of this build written into it.
std::string_view link_hook_script();

// The page-load hook: on Finished evaluates the link hook script (ignoring the outcome), on
// Started does nothing.
void page_load_hook(platform::Window& window, platform::PageLoadKind kind);

}  // namespace keymoor::window

/*
 * Decides whether the window follows a navigation, passes its address to the launch callback or
 * drops it, and injects the link hook once a page has finished loading. The handler parses the
 * reported address and leaves the decision to navigation_rule.
 */
#include "window/navigation.h"

#include <array>
#include <string>
#include <utility>

namespace keymoor::embedded {
// Without extern, a const at namespace scope would have internal linkage.
extern const std::string_view link_hook_js;
}

namespace keymoor::window {

bool is_inside_service(std::string_view host, std::string_view apex_host) {
  if (host == apex_host) return true;
  // With apex example.com, app.example.com passes and badexample.com fails on the dot test. The
  // strict size comparison keeps the index from wrapping below zero.
  return host.size() > apex_host.size() && host.ends_with(apex_host) &&
         host[host.size() - apex_host.size() - 1] == '.';
}

bool is_launchable_scheme(std::string_view scheme) {
  constexpr std::array<std::string_view, 4> launchable{"http", "https", "mailto", "tel"};
  for (std::string_view s : launchable) {
    if (scheme == s) return true;
  }
  return false;
}

platform::NavigationDecision navigation_rule(const url::Url& target, std::string_view apex_host,
                                             const std::function<void(std::string_view)>& launch) {
  if (is_inside_service(target.hostname(), apex_host)) return platform::NavigationDecision::Allow;
  if (is_launchable_scheme(target.scheme())) launch(target.href());
  return platform::NavigationDecision::Cancel;
}

std::function<platform::NavigationDecision(std::string_view)> make_navigation_handler(
    std::string apex_host, std::function<void(std::string_view)> launch) {
  // The handler owns the host and the launch function, so it does not depend on the caller's
  // arguments staying alive.
  return [apex_host = std::move(apex_host), launch = std::move(launch)](std::string_view text) {
    auto target = url::parse(text);
    if (!target) return platform::NavigationDecision::Allow;
    return navigation_rule(*target, apex_host, launch);
  };
}

std::string_view link_hook_script() { return embedded::link_hook_js; }

void page_load_hook(platform::Window& window, platform::PageLoadKind kind) {
  if (kind != platform::PageLoadKind::Finished) return;
  // A page that cannot take the script simply has no link hook.
  (void)window.evaluate_script(link_hook_script());
}

}  // namespace keymoor::window

#pragma once

#include <optional>
#include <string_view>

namespace keymoor::platform::gtk {

// What the web process knows about a request that is about to be sent.
struct OutgoingRequest {
  std::string_view uri;
  // The fetch-metadata destination ("document", "iframe", "image", ...). The engine sends it
  // only to potentially trustworthy addresses (https, loopback), so it is often absent.
  std::optional<std::string_view> fetch_destination;
  // Present on navigation requests (documents of any frame) to http and https addresses.
  bool upgrade_insecure_requests = false;
  // For a redirected request: the address whose response redirected it.
  std::optional<std::string_view> redirected_from;
  // The address of the page's top-level load: the provisional address while a top-level
  // navigation starts, the document's address otherwise.
  std::optional<std::string_view> page_uri;
  // The last request of this page that was classified as top-level.
  std::optional<std::string_view> last_top_level_uri;
};

// True when the request loads the page's top-level document.
//
// The destination decides whenever it is present. Otherwise: a redirect continues the
// top-level load when it redirects that load's last request; a first request is top-level when
// it asks for the address that the page's top-level load has just taken on — the engine
// publishes that address before the request leaves — and, for http and https, is a navigation
// request at all. A frame that loads exactly the top-level page's own address without
// fetch metadata is therefore taken for top-level; the navigation rule admits that address
// anyway, because the top-level page stands on it.
bool is_top_level_request(const OutgoingRequest& request);

}  // namespace keymoor::platform::gtk

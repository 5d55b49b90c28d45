/*
 * Classifies a request from its addresses and headers alone and keeps no state, so the caller must
 * record each top-level address for later redirects to match.
 */
#include "platform/linux/web_view/web_extension/top_level_request.h"

namespace keymoor::platform::gtk {
namespace {

bool is_http(std::string_view uri) {
  // Only the URI's letters are lowered, so the schemes passed in must be lower case.
  auto starts = [uri](std::string_view scheme) {
    if (uri.size() < scheme.size()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
      char c = uri[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c != scheme[i]) return false;
    }
    return true;
  };
  return starts("http:") || starts("https:");
}

}  // namespace

bool is_top_level_request(const OutgoingRequest& request) {
  if (request.fetch_destination) return *request.fetch_destination == "document";
  if (request.redirected_from) {
    // In a chain a, b, c, the hop to c matches only if b was recorded; with nothing recorded, a
    // redirect is not top-level.
    return request.last_top_level_uri && *request.redirected_from == *request.last_top_level_uri;
  }
  if (is_http(request.uri) && !request.upgrade_insecure_requests) return false;
  return request.page_uri && *request.page_uri == request.uri;
}

}  // namespace keymoor::platform::gtk

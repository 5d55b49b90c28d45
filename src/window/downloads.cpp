#include "window/downloads.h"

#include "support/url.h"
#include "window/navigation.h"

namespace keymoor::window {
namespace {

std::string origin_of(std::string_view text) {
  auto parsed = url::parse(text);
  return parsed ? parsed->origin() : std::string("null");
}

}  // namespace

bool download_wanted(const platform::DownloadRequest& request, std::string_view service_origin,
                     std::string_view apex_host) {
  const auto& since = request.since_top_document_input;
  if (!since || *since < std::chrono::milliseconds::zero() || *since > kDownloadActivation) {
    return false;
  }
  if (origin_of(request.document_url) != service_origin) return false;
  auto target = url::parse(request.url);
  if (!target) return false;
  const std::string& scheme = target->scheme();
  if (scheme == "data") return true;
  // A blob's address names the origin that made it inside its path.
  if (scheme == "blob") return origin_of(target->pathname()) == service_origin;
  return (scheme == "http" || scheme == "https") &&
         is_inside_service(target->hostname(), apex_host);
}

}  // namespace keymoor::window

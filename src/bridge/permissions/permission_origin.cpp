#include "bridge/permissions/permission_origin.h"

#include <algorithm>
#include <utility>

namespace keymoor::bridge {
namespace {

bool same_host(const url::Url& a, const url::Url& b) {
  const std::optional<url::Host>& x = a.host_value();
  const std::optional<url::Host>& y = b.host_value();
  if (!x || !y) return !x && !y;
  return x->kind == y->kind && x->text == y->text;
}

bool has_named_host(const url::Url& u) {
  return u.host_value() && !u.host_value()->text.empty() &&
         (u.host_value()->kind == url::HostKind::Domain ||
          u.host_value()->kind == url::HostKind::Opaque);
}

}  // namespace

Result<LocalPageTest> LocalPageTest::create(std::string_view own_protocol_origin,
                                            std::optional<url::Url> frontend_location,
                                            std::vector<std::string> custom_protocols) {
  std::optional<url::Url> own = url::parse(own_protocol_origin);
  if (!own || !has_named_host(*own)) {
    return fail("own protocol origin `" + std::string(own_protocol_origin) +
                "` is not a URL with a host name");
  }
  url::Url base = frontend_location ? std::move(*frontend_location) : *own;
  return LocalPageTest(std::move(*own), std::move(base), std::move(custom_protocols));
}

LocalPageTest::LocalPageTest(url::Url own_origin, url::Url base,
                             std::vector<std::string> custom_protocols)
    : own_origin_(std::move(own_origin)),
      base_(std::move(base)),
      custom_protocols_(std::move(custom_protocols)) {}

PageOrigin LocalPageTest::classify(std::string_view page_url) const {
  std::optional<url::Url> page = url::parse(page_url);
  if (page && (is_own_protocol(*page) || lies_under_base(*page) || is_custom_protocol(*page))) {
    return PageOrigin::local();
  }
  return PageOrigin::remote(std::string(page_url));
}

std::string_view LocalPageTest::own_scheme_for(const url::Url& page) const {
  // The web view serves the shell's protocols under its page-facing scheme, and a window
  // configured for https gets them under https instead of http.
  const std::string& own = own_origin_.scheme();
  if (own == "http" || own == "https") return page.scheme() == "https" ? "https" : "http";
  return own;
}

bool LocalPageTest::is_own_protocol(const url::Url& page) const {
  // The port is compared as well: the shell answers its protocol only on the default port, and
  // the same host on another port is whatever process listens on that loopback port.
  return page.scheme() == own_scheme_for(page) && same_host(page, own_origin_) &&
         page.port_number() == own_origin_.port_number();
}

bool LocalPageTest::lies_under_base(const url::Url& page) const {
  // Only the origin counts; the paths do not. port_or_default makes ":443" on https equal to
  // no port at all.
  return !base_.has_opaque_path() && page.scheme() == base_.scheme() && same_host(page, base_) &&
         page.port_or_default() == base_.port_or_default();
}

bool LocalPageTest::is_custom_protocol(const url::Url& page) const {
  if (custom_protocols_.empty() || page.scheme() != own_scheme_for(page) ||
      page.port_number().has_value() || !has_named_host(page)) {
    return false;
  }
  // A custom protocol P is served under the host P + ".localhost" and nowhere else, so only
  // that exact host is the protocol's; a first label alone would also admit P.example.com.
  const std::string& host = page.host_value()->text;
  const std::size_t dot = host.find('.');
  if (dot == std::string::npos || std::string_view(host).substr(dot) != ".localhost") {
    return false;
  }
  const std::string_view first_label = std::string_view(host).substr(0, dot);
  return std::ranges::find(custom_protocols_, first_label) != custom_protocols_.end();
}

}  // namespace keymoor::bridge

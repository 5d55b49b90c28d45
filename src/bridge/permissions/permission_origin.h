#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/error.h"
#include "support/url.h"

// Whether a calling page is one of the application's own (local) pages or a remote page.
namespace keymoor::bridge {

struct PageOrigin {
  enum class Kind : std::uint8_t { Local, Remote };
  Kind kind = Kind::Remote;
  std::string url;  // the page URL as the bridge message gave it; matched by remote entries

  static PageOrigin local() { return {Kind::Local, {}}; }
  static PageOrigin remote(std::string page_url) { return {Kind::Remote, std::move(page_url)}; }
  bool is_local() const { return kind == Kind::Local; }
};

// The local test. A page is local when it is served by the shell's own page protocol, when it
// has the scheme, host and port of the application's base (the frontend location), or when it
// is the page-facing host of a custom protocol that the application registered. Everything
// else, a page that does not even parse included, is remote.
class LocalPageTest {
 public:
  // `own_protocol_origin` is where the shell serves its built-in page protocol as pages see
  // it: "http://bridge.localhost" on Windows (the https form is then accepted for https
  // pages too), "bridge://localhost" where the engine hosts custom schemes itself.
  // `frontend_location` is the base; without one the own protocol origin serves as base.
  // `custom_protocols` names the protocols that the application or its plug-ins registered;
  // this program registers none. Fails when the own protocol origin is not a URL with a host.
  static Result<LocalPageTest> create(std::string_view own_protocol_origin,
                                      std::optional<url::Url> frontend_location,
                                      std::vector<std::string> custom_protocols = {});

  PageOrigin classify(std::string_view page_url) const;

 private:
  LocalPageTest(url::Url own_origin, url::Url base, std::vector<std::string> custom_protocols);

  // The scheme under which the own protocol (and every custom protocol) answers `page`.
  std::string_view own_scheme_for(const url::Url& page) const;
  bool is_own_protocol(const url::Url& page) const;
  bool lies_under_base(const url::Url& page) const;
  bool is_custom_protocol(const url::Url& page) const;

  url::Url own_origin_;
  url::Url base_;
  std::vector<std::string> custom_protocols_;
};

}  // namespace keymoor::bridge

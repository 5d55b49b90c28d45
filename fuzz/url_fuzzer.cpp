// The URL parser, fed addresses as pages write them (the Origin of a protocol request, link
// targets, navigation requests). Parsed alone and against fixed bases; whatever parses must
// serialise to an address that parses back to itself, or two checks of the same address
// could see two different hosts.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "support/url.h"

namespace {

using keymoor::fuzz::require;
using keymoor::url::HostKind;
using keymoor::url::Url;

const Url& base(std::string_view text) {
  static const std::optional<Url> service =
      keymoor::url::parse("https://keymoor.example/vault/index.html?tab=1#top");
  static const std::optional<Url> protocol =
      keymoor::url::parse("ipc://localhost/plugin%3Aapp%7Cversion");
  require(service && protocol, "the fixed bases parse");
  return text == "service" ? *service : *protocol;
}

bool same_components(const Url& a, const Url& b) {
  return a.href() == b.href() && a.origin() == b.origin() && a.protocol() == b.protocol() &&
         a.username() == b.username() && a.password() == b.password() && a.host() == b.host() &&
         a.hostname() == b.hostname() && a.port() == b.port() && a.pathname() == b.pathname() &&
         a.search() == b.search() && a.hash() == b.hash() &&
         a.has_opaque_path() == b.has_opaque_path();
}

void check_parsed(const Url& url) {
  const std::string href = url.href();
  // Serialisation percent-encodes everything outside printable ASCII.
  for (char c : href) {
    const auto byte = static_cast<unsigned char>(c);
    require(byte >= 0x20 && byte <= 0x7E, "an href is printable ASCII", href);
  }
  require(href.starts_with(url.protocol()), "an href starts with its scheme");

  const std::optional<Url> again = keymoor::url::parse(href);
  require(again.has_value(), "an href parses", href);
  require(again->href() == href, "an href parses back to the same href",
          href + " -> " + again->href());
  require(same_components(url, *again), "an href parses back to the same components");
  // An absolute address ignores the base it is parsed against.
  const std::optional<Url> against_base = keymoor::url::parse(href, &base("service"));
  require(against_base && against_base->href() == href, "an href ignores any base");

  if (const auto& host = url.host_value(); host && host->kind == HostKind::Domain) {
    for (char c : host->text) require(!(c >= 'A' && c <= 'Z'), "a domain is lower case");
    require(!host->text.empty(), "a domain is not empty");
  }
  if (url.is_special() && url.scheme() != "file") {
    require(url.host_value() && !url.host_value()->text.empty(), "a web address has a host");
  }
  if (url.port_number()) {
    require(url.port_number() != keymoor::url::default_port(url.scheme()),
            "a default port is never kept");
  }
  const std::string origin = url.origin();
  if (origin != "null") {
    const std::optional<Url> origin_url = keymoor::url::parse(origin);
    require(origin_url && origin_url->origin() == origin, "an origin is its own origin");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = keymoor::fuzz::text_of(data, size);
  if (const std::optional<Url> url = keymoor::url::parse(input)) {
    check_parsed(*url);
  }
  for (std::string_view name : {"service", "protocol"}) {
    if (const std::optional<Url> url = keymoor::url::parse(input, &base(name))) check_parsed(*url);
  }
  return 0;
}

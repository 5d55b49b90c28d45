#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// URL parsing and serialisation as the WHATWG URL Standard defines them, so that native
// checks see exactly the host that the web engine sees. Hosts that would need IDNA
// processing of non-ASCII characters are refused (parse failure). Punycode labels ("xn--")
// are ASCII and kept as written, lower-cased: the engine reports IDN hosts in that form, and
// it refuses (never navigates to) the invalid ones that this parser cannot tell apart.
namespace keymoor::url {

enum class HostKind : std::uint8_t { Domain, Ipv4, Ipv6, Opaque, Empty };

struct Host {
  HostKind kind = HostKind::Empty;
  // Serialised form: lower-case domain, dotted IPv4, bracketed compressed IPv6, opaque host
  // as given (percent-encoded), or "" for the empty host.
  std::string text;
};

class Url {
 public:
  // Component getters with the meaning of the URL Standard's API (`URL.protocol` etc.).
  std::string href() const;
  std::string origin() const;    // "null" for opaque origins
  std::string protocol() const;  // scheme + ":"
  const std::string& username() const { return username_; }
  const std::string& password() const { return password_; }
  std::string host() const;       // hostname + (":" + port when not default)
  std::string hostname() const;   // serialised host, "" when there is none
  std::string port() const;       // "" when absent or default
  std::string pathname() const;
  std::string search() const;     // "" or "?" + query
  std::string hash() const;       // "" or "#" + fragment

  const std::string& scheme() const { return scheme_; }
  const std::optional<Host>& host_value() const { return host_; }
  std::optional<std::uint16_t> port_number() const { return port_; }
  // The port, or the scheme's default port when none is written.
  std::optional<std::uint16_t> port_or_default() const;
  bool is_special() const;
  bool has_opaque_path() const { return opaque_path_.has_value(); }
  const std::optional<std::string>& query() const { return query_; }
  const std::optional<std::string>& fragment() const { return fragment_; }

  friend class Parser;

 private:
  std::string scheme_;
  std::string username_;
  std::string password_;
  std::optional<Host> host_;
  std::optional<std::uint16_t> port_;  // absent when not given or equal to the default
  std::vector<std::string> path_;
  std::optional<std::string> opaque_path_;
  std::optional<std::string> query_;
  std::optional<std::string> fragment_;
};

// Parses `input` (UTF-8) against an optional base URL. Returns nothing on failure.
std::optional<Url> parse(std::string_view input, const Url* base = nullptr);

// The scheme's default port for special schemes ("http" 80, "https" 443, "ws" 80, "wss" 443,
// "ftp" 21), nothing otherwise.
std::optional<std::uint16_t> default_port(std::string_view scheme);

}  // namespace keymoor::url

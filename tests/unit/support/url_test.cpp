#include "support/url.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <utility>

namespace {

using keymoor::url::HostKind;
using keymoor::url::Url;
using nlohmann::json;

// ---------------------------------------------------------------------------------------------
// The web-platform-tests oracle (tests/data/urltestdata.json): the project's URL parsing cases,
// as published except for one comment line reworded and the placeholder scheme of eight
// non-special-scheme cases renamed "non-standard", which any scheme that is not special passes
// through the same way.

std::string read_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The value of a "\uXXXX" escape starting at `at`, or -1.
int escaped_unit(const std::string& text, std::size_t at) {
  if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') {
    return -1;
  }
  int value = 0;
  for (std::size_t i = at + 2; i < at + 6; ++i) {
    const int digit = hex_digit(text[i]);
    if (digit < 0) {
      return -1;
    }
    value = value * 16 + digit;
  }
  return value;
}

// The data holds lone UTF-16 surrogates, which a browser's URL constructor turns into U+FFFD
// before parsing; the JSON reader refuses them, so they are replaced here in the same way.
std::string replace_lone_surrogates(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 >= text.size()) {
      out.push_back(text[i]);
      continue;
    }
    const int unit = escaped_unit(text, i);
    if (unit < 0xD800 || unit > 0xDFFF) {
      out.append(text, i, 2);  // any other escape, including an escaped backslash
      ++i;
      continue;
    }
    const int next = escaped_unit(text, i + 6);
    if (unit <= 0xDBFF && next >= 0xDC00 && next <= 0xDFFF) {
      out.append(text, i, 12);
      i += 11;
    } else {
      out += "\\uFFFD";
      i += 5;
    }
  }
  return out;
}

bool is_special_protocol(const std::string& protocol) {
  return protocol == "http:" || protocol == "https:" || protocol == "ws:" || protocol == "wss:" ||
         protocol == "ftp:" || protocol == "file:";
}

// The host part of a URL text ("" for a relative reference without authority), found the
// simple way: after the scheme and its slashes, up to the path, after the last "@".
std::string authority_host_of(std::string text) {
  std::string cleaned;
  for (const char c : text) {
    if (c != '\t' && c != '\n' && c != '\r') cleaned.push_back(c);
  }
  std::size_t start = 0;
  while (start < cleaned.size() && static_cast<unsigned char>(cleaned[start]) <= 0x20) ++start;
  std::size_t at = start;
  if (at < cleaned.size() && std::isalpha(static_cast<unsigned char>(cleaned[at]))) {
    std::size_t end = at;
    while (end < cleaned.size() &&
           (std::isalnum(static_cast<unsigned char>(cleaned[end])) || cleaned[end] == '+' ||
            cleaned[end] == '-' || cleaned[end] == '.')) {
      ++end;
    }
    if (end < cleaned.size() && cleaned[end] == ':') at = end + 1;
  }
  if (at + 1 >= cleaned.size() || (cleaned[at] != '/' && cleaned[at] != '\\') ||
      (cleaned[at + 1] != '/' && cleaned[at + 1] != '\\')) {
    return "";
  }
  while (at < cleaned.size() && (cleaned[at] == '/' || cleaned[at] == '\\')) ++at;
  const std::size_t end = cleaned.find_first_of("/\\?#", at);
  std::string authority = cleaned.substr(at, end == std::string::npos ? end : end - at);
  const std::size_t last_at = authority.rfind('@');
  return last_at == std::string::npos ? authority : authority.substr(last_at + 1);
}

std::string percent_decoded(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex_digit(text[i + 1]) >= 0 &&
        hex_digit(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex_digit(text[i + 1]) * 16 + hex_digit(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

bool has_non_ascii(const std::string& text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

bool has_punycode_label(const std::string& host) {
  std::string lower;
  for (const char c : host) {
    lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  return lower.starts_with("xn--") || lower.find(".xn--") != std::string::npos;
}

// Rows whose outcome depends on IDNA processing, which this parser leaves out: an expected
// Punycode host name, a successful special URL whose host is not ASCII, or a written Punycode
// label, whose validity only the IDNA tables can tell. Rows that expect a non-ASCII host to
// fail are still run: the parser must refuse them too.
bool needs_idna(const json& row) {
  if (row.value("hostname", "").find("xn--") != std::string::npos) {
    return true;
  }
  const std::string input_host = authority_host_of(row["input"].get<std::string>());
  if (has_punycode_label(input_host)) {
    return true;
  }
  if (row.value("failure", false) || !is_special_protocol(row.value("protocol", ""))) {
    return false;
  }
  const std::string base_host =
      row["base"].is_string() ? authority_host_of(row["base"].get<std::string>()) : "";
  return has_non_ascii(percent_decoded(input_host)) || has_non_ascii(percent_decoded(base_host));
}

std::optional<Url> parse_row(const json& row) {
  const std::string input = row["input"].get<std::string>();
  if (!row["base"].is_string()) {
    return keymoor::url::parse(input);
  }
  const std::optional<Url> base = keymoor::url::parse(row["base"].get<std::string>());
  if (!base) {
    return std::nullopt;
  }
  return keymoor::url::parse(input, &*base);
}

// Empty when the parse result agrees with the row; otherwise one line per differing field.
std::string compare_row(const json& row, const std::optional<Url>& url) {
  const bool expect_failure = row.value("failure", false);
  if (expect_failure || !url) {
    if (expect_failure && !url) return "";
    return expect_failure ? "  expected failure, got " + url->href() + "\n"
                          : "  expected " + row["href"].get<std::string>() + ", got failure\n";
  }
  const std::pair<const char*, std::string> actual[] = {
      {"href", url->href()},         {"origin", url->origin()},
      {"protocol", url->protocol()}, {"username", url->username()},
      {"password", url->password()}, {"host", url->host()},
      {"hostname", url->hostname()}, {"port", url->port()},
      {"pathname", url->pathname()}, {"search", url->search()},
      {"hash", url->hash()},
  };
  std::string diff;
  for (const auto& [field, value] : actual) {
    if (!row.contains(field)) continue;  // "origin" is not given for every row
    const std::string expected = row[field].get<std::string>();
    if (expected != value) {
      diff += std::string("  ") + field + ": expected \"" + expected + "\", got \"" + value +
              "\"\n";
    }
  }
  return diff;
}

json load_test_data() {
  const std::string text =
      replace_lone_surrogates(read_file(std::string(KEYMOOR_TEST_DATA_DIR) + "/urltestdata.json"));
  return json::parse(text, nullptr, /*allow_exceptions=*/false);
}

TEST(UrlTestData, AgreesWithTheWebPlatformTests) {
  const json rows = load_test_data();
  ASSERT_TRUE(rows.is_array()) << "urltestdata.json is missing or not valid JSON";
  int passed = 0;
  int skipped = 0;
  for (const json& row : rows) {
    if (!row.is_object()) continue;  // section comments
    if (needs_idna(row)) {
      ++skipped;
      continue;
    }
    const std::string diff = compare_row(row, parse_row(row));
    if (diff.empty()) {
      ++passed;
      continue;
    }
    ADD_FAILURE() << "input " << row["input"].dump(-1, ' ', true) << " base "
                  << row["base"].dump(-1, ' ', true) << "\n"
                  << diff;
  }
  std::cout << "URL test data: " << passed << " passed / " << skipped << " skipped\n";
  EXPECT_EQ(passed + skipped, 601);
}

// The navigation rule hands the serialisation on, so reading it again must give it back.
TEST(UrlTestData, SerialisationReadsBackUnchanged) {
  const json rows = load_test_data();
  ASSERT_TRUE(rows.is_array());
  for (const json& row : rows) {
    if (!row.is_object() || needs_idna(row)) continue;
    const std::optional<Url> url = parse_row(row);
    if (!url) continue;
    SCOPED_TRACE(row["input"].dump());
    const std::optional<Url> again = keymoor::url::parse(url->href());
    ASSERT_TRUE(again.has_value()) << url->href();
    EXPECT_EQ(again->href(), url->href());
    EXPECT_EQ(again->hostname(), url->hostname());
  }
}

// ---------------------------------------------------------------------------------------------
// Cases the shell relies on: the host that the navigation rule compares must be the one the
// web engine navigates to.

struct HostCase {
  const char* input;
  std::optional<HostKind> kind;  // nullopt: the URL has no host
  const char* hostname;
  const char* username;
  const char* href;
};

TEST(UrlHost, IsTheHostTheEngineNavigatesTo) {
  const HostCase cases[] = {
      // Domains are lower-cased, whatever the letter case written.
      {"HTTPS://KeyMoor.EXAMPLE/Vault", HostKind::Domain, "keymoor.example", "",
       "https://keymoor.example/Vault"},
      {"https://%4Beymoor.example/", HostKind::Domain, "keymoor.example", "",
       "https://keymoor.example/"},
      {"https://keymoor.example./", HostKind::Domain, "keymoor.example.", "",
       "https://keymoor.example./"},
      // A user name that spells the service host is not the host.
      {"https://keymoor.example@evil.test/", HostKind::Domain, "evil.test", "keymoor.example",
       "https://keymoor.example@evil.test/"},
      {"https://keymoor.example:x@y@evil.test/", HostKind::Domain, "evil.test",
       "keymoor.example", "https://keymoor.example:x%40y@evil.test/"},
      {"https://evil.test\\@keymoor.example/", HostKind::Domain, "evil.test", "",
       "https://evil.test/@keymoor.example/"},
      {"https://evil.test#@keymoor.example", HostKind::Domain, "evil.test", "",
       "https://evil.test/#@keymoor.example"},
      {"https:\\\\evil.test/keymoor.example", HostKind::Domain, "evil.test", "",
       "https://evil.test/keymoor.example"},
      {" \thttps://ev\nil.test/ ", HostKind::Domain, "evil.test", "", "https://evil.test/"},
      // IPv6 in its bracketed, compressed, lower-case form.
      {"https://[2001:DB8:0:0:0:0:0:1]/", HostKind::Ipv6, "[2001:db8::1]", "",
       "https://[2001:db8::1]/"},
      {"https://[0:0:1:0:0:0:0:0]:8443/", HostKind::Ipv6, "[0:0:1::]", "",
       "https://[0:0:1::]:8443/"},
      {"https://[::ffff:192.168.0.1]/", HostKind::Ipv6, "[::ffff:c0a8:1]", "",
       "https://[::ffff:c0a8:1]/"},
      // Every IPv4 number form reads as the dotted address.
      {"http://127.0.0.1/", HostKind::Ipv4, "127.0.0.1", "", "http://127.0.0.1/"},
      {"http://2130706433/", HostKind::Ipv4, "127.0.0.1", "", "http://127.0.0.1/"},
      {"http://0x7F000001/", HostKind::Ipv4, "127.0.0.1", "", "http://127.0.0.1/"},
      {"http://0177.0.0.01/", HostKind::Ipv4, "127.0.0.1", "", "http://127.0.0.1/"},
      {"http://127.1/", HostKind::Ipv4, "127.0.0.1", "", "http://127.0.0.1/"},
      {"http://0x7f.0.0x1./", HostKind::Ipv4, "127.0.0.1", "", "http://127.0.0.1/"},
      {"http://%31%32%37.0.0.1/", HostKind::Ipv4, "127.0.0.1", "", "http://127.0.0.1/"},
      // Schemes without an authority have no host at all.
      {"mailto:support@keymoor.example", std::nullopt, "", "",
       "mailto:support@keymoor.example"},
      {"tel:+1-555-0100", std::nullopt, "", "", "tel:+1-555-0100"},
      {"data:text/html,<a href=//keymoor.example>x</a>", std::nullopt, "", "",
       "data:text/html,<a href=//keymoor.example>x</a>"},
      {"blob:https://keymoor.example/0d5c9a7e", std::nullopt, "", "",
       "blob:https://keymoor.example/0d5c9a7e"},
      {"about:blank", std::nullopt, "", "", "about:blank"},
      // Other schemes keep their host as written (opaque), letter case included.
      {"custom://Keymoor.Example/x", HostKind::Opaque, "Keymoor.Example", "",
       "custom://Keymoor.Example/x"},
      {"file:///C:/vault", HostKind::Empty, "", "", "file:///C:/vault"},
      {"file://LOCALHOST/x", HostKind::Empty, "", "", "file:///x"},
  };
  for (const HostCase& c : cases) {
    SCOPED_TRACE(c.input);
    const std::optional<Url> url = keymoor::url::parse(c.input);
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->host_value().has_value(), c.kind.has_value());
    if (c.kind && url->host_value()) {
      EXPECT_EQ(url->host_value()->kind, *c.kind);
      EXPECT_EQ(url->host_value()->text, c.hostname);
    }
    EXPECT_EQ(url->hostname(), c.hostname);
    EXPECT_EQ(url->username(), c.username);
    EXPECT_EQ(url->href(), c.href);
  }
}

struct PortCase {
  const char* input;
  const char* host;
  const char* port;
  std::optional<std::uint16_t> port_number;
  std::optional<std::uint16_t> port_or_default;
  const char* origin;
};

TEST(UrlPort, ExplicitDefaultPortIsElided) {
  const PortCase cases[] = {
      {"https://keymoor.example:443/", "keymoor.example", "", std::nullopt, 443,
       "https://keymoor.example"},
      {"https://keymoor.example:0443/", "keymoor.example", "", std::nullopt, 443,
       "https://keymoor.example"},
      {"http://keymoor.example:80", "keymoor.example", "", std::nullopt, 80,
       "http://keymoor.example"},
      {"wss://keymoor.example:443", "keymoor.example", "", std::nullopt, 443,
       "wss://keymoor.example"},
      {"ftp://keymoor.example:21", "keymoor.example", "", std::nullopt, 21,
       "ftp://keymoor.example"},
      {"https://keymoor.example:/", "keymoor.example", "", std::nullopt, 443,
       "https://keymoor.example"},
      // The default of another scheme is not elided.
      {"https://keymoor.example:80/", "keymoor.example:80", "80", 80, 80,
       "https://keymoor.example:80"},
      {"https://keymoor.example:8443/", "keymoor.example:8443", "8443", 8443, 8443,
       "https://keymoor.example:8443"},
      {"custom://keymoor.example:443/", "keymoor.example:443", "443", 443, 443, "null"},
      {"file:///x", "", "", std::nullopt, std::nullopt, "null"},
  };
  for (const PortCase& c : cases) {
    SCOPED_TRACE(c.input);
    const std::optional<Url> url = keymoor::url::parse(c.input);
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->host(), c.host);
    EXPECT_EQ(url->port(), c.port);
    EXPECT_EQ(url->port_number(), c.port_number);
    EXPECT_EQ(url->port_or_default(), c.port_or_default);
    EXPECT_EQ(url->origin(), c.origin);
  }
}

TEST(UrlOrigin, BlobTakesTheOriginOfAWebUrlInside) {
  const std::pair<const char*, const char*> cases[] = {
      {"blob:https://keymoor.example:443/0d5c9a7e", "https://keymoor.example"},
      {"blob:http://keymoor.example:8080/x", "http://keymoor.example:8080"},
      {"blob:ftp://keymoor.example/x", "null"},
      {"blob:blob:https://keymoor.example/x", "null"},
      {"blob:0d5c9a7e", "null"},
      {"data:text/plain,x", "null"},
  };
  for (const auto& [input, origin] : cases) {
    SCOPED_TRACE(input);
    const std::optional<Url> url = keymoor::url::parse(input);
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->origin(), origin);
  }
}

TEST(UrlParse, RefusesWhatNoHostCanBe) {
  const char* const cases[] = {
      // Non-ASCII domains would need IDNA processing; they are refused, not guessed at.
      "https://k\xC3\xA9ymoor.example/",
      "https://k%C3%A9ymoor.example/",
      "https://keymoor\xEF\xBC\x8E" "example/",  // full-width full stop
      // Broken hosts and ports.
      "https://keymoor.example:65536/",
      "https://keymoor.example:4x3/",
      "https://keymoor example/",
      "https://keymoor%2Eexample%00/",
      "https://[2001:db8::1/",
      "https://[2001:db8::1::2]/",
      "https://[::1.2.3.256]/",
      "http://1.2.3.256/",
      "http://256.0.0.1/",
      "http://1.2.3.4.5/",
      "http://keymoor.0x/",
      "https://user@/",
      "https:///",
      "custom://a<b/",
      // Relative references need a base.
      "/vault",
      "keymoor.example",
  };
  for (const char* input : cases) {
    SCOPED_TRACE(input);
    EXPECT_FALSE(keymoor::url::parse(input).has_value());
  }
}

// Text from outside may not be UTF-8; each ill-formed sequence reads as one U+FFFD, as in a
// browser, and is then percent-encoded like any other character.
TEST(UrlParse, IllFormedUtf8BecomesReplacementCharacters) {
  const std::pair<const char*, const char*> cases[] = {
      {"https://keymoor.example/\xC3", "https://keymoor.example/%EF%BF%BD"},
      {"https://keymoor.example/\xC3\xA9\xFF", "https://keymoor.example/%C3%A9%EF%BF%BD"},
      {"https://keymoor.example/?\xE0\x80", "https://keymoor.example/?%EF%BF%BD%EF%BF%BD"},
      {"https://keymoor.example/#\xED\xA0\x80",
       "https://keymoor.example/#%EF%BF%BD%EF%BF%BD%EF%BF%BD"},
      {"https://keymoor.example/\xF0\x9F\x92x", "https://keymoor.example/%EF%BF%BDx"},
      {"https://keymoor.example/\xF0\x9F\x92\xA9", "https://keymoor.example/%F0%9F%92%A9"},
  };
  for (const auto& [input, href] : cases) {
    SCOPED_TRACE(href);
    const std::optional<Url> url = keymoor::url::parse(input);
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->href(), href);
  }
  EXPECT_FALSE(keymoor::url::parse("https://keymoor\xFF.example/").has_value());
}

TEST(UrlParse, ResolvesAgainstTheServicePage) {
  const std::optional<Url> base = keymoor::url::parse("https://keymoor.example/vault/items?x#y");
  ASSERT_TRUE(base.has_value());
  const std::pair<const char*, const char*> cases[] = {
      {"", "https://keymoor.example/vault/items?x"},
      {"#top", "https://keymoor.example/vault/items?x#top"},
      {"?q=1", "https://keymoor.example/vault/items?q=1"},
      {"other", "https://keymoor.example/vault/other"},
      {"../../../a/./b/%2e%2E/c", "https://keymoor.example/a/c"},
      {"//evil.test/x", "https://evil.test/x"},
      {"\\\\evil.test", "https://evil.test/"},
      {"https:evil.test", "https://keymoor.example/vault/evil.test"},
      {"http:evil.test", "http://evil.test/"},
      {"mailto:a@b", "mailto:a@b"},
  };
  for (const auto& [input, href] : cases) {
    SCOPED_TRACE(input);
    const std::optional<Url> url = keymoor::url::parse(input, &*base);
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->href(), href);
  }
}

}  // namespace

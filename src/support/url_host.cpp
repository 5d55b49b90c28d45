/*
 * Turns the host part of a URL into a Host holding its kind and serialized text, or nothing when
 * the input is unacceptable. parse_host picks the route: bracketed text goes through the IPv6
 * parser and serializer, the host of a non-special scheme is percent-encoded as it stands, and
 * other input is percent-decoded and lower-cased before it becomes an IPv4 address or a domain.
 * Addresses pass through a numeric form, so different spellings of one address give the same text.
 * The helpers share no state between calls.
 */
#include "support/url_host.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "support/url_encoding.h"

namespace keymoor::url::detail {

namespace {

using Ipv6Address = std::array<std::uint16_t, 8>;

// '%' is not in this list, so an opaque host may carry percent escapes; domains refuse it
// separately.
bool is_forbidden_host_code_point(unsigned char c) {
  switch (c) {
    case 0x00: case '\t': case '\n': case '\r': case ' ': case '#': case '/': case ':':
    case '<': case '>': case '?': case '@': case '[': case '\\': case ']': case '^': case '|':
      return true;
    default:
      return false;
  }
}

bool is_forbidden_domain_code_point(unsigned char c) {
  return is_forbidden_host_code_point(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

// The result has at least one part, which lets callers use back() unchecked: "" gives one empty
// part and "1.2." gives "1", "2" and "". The parts are views into `text`.
std::vector<std::string_view> split_on_dots(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = text.find('.', start);
    if (dot == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, dot - start));
    start = dot + 1;
  }
}

// Values above 2^32 all fail the same way, so the number saturates instead of overflowing.
constexpr std::uint64_t kIpv4NumberCap = std::uint64_t{1} << 40;

// Decimal, octal ("0" prefix) or hexadecimal ("0x" prefix) number of an IPv4 part.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
  if (input.empty()) {
    return std::nullopt;
  }
  int radix = 10;
  // "0x" with nothing after it is accepted and yields 0, because the digit loop then has nothing
  // to read. A lone "0" stays decimal.
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    radix = 16;
    input.remove_prefix(2);
  } else if (input.size() >= 2 && input[0] == '0') {
    radix = 8;
    input.remove_prefix(1);
  }
  std::uint64_t value = 0;
  for (const char c : input) {
    const int digit = hex_value(c);
    // hex_value serves all three radices, so this test is what refuses the 9 in "09" or the 'a' in
    // "1a".
    if (digit < 0 || digit >= radix) {
      return std::nullopt;
    }
    value = value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(digit);
    // From the cap, one more digit gives at most 2^44 + 15, which still fits in 64 bits, and the
    // capped value stays above the largest limit parse_ipv4 applies, 2^32.
    if (value > kIpv4NumberCap) {
      value = kIpv4NumberCap;
    }
  }
  return value;
}

// A domain whose last label is a number must be an IPv4 address (or nothing).
bool ends_in_number(std::string_view domain) {
  std::vector<std::string_view> parts = split_on_dots(domain);
  // One trailing dot is ignored, so "1.2." is judged by "2".
  if (parts.back().empty()) {
    if (parts.size() == 1) {
      return false;
    }
    parts.pop_back();
  }
  const std::string_view last = parts.back();
  bool all_digits = !last.empty();
  for (const char c : last) {
    all_digits = all_digits && is_ascii_digit(c);
  }
  // The digit test also catches labels such as "09", which fail as octal numbers. They count as
  // numeric here, so parse_ipv4 refuses them and they cannot pass as domains.
  return all_digits || parse_ipv4_number(last).has_value();
}

std::optional<std::uint32_t> parse_ipv4(std::string_view input) {
  std::vector<std::string_view> parts = split_on_dots(input);
  if (parts.back().empty() && parts.size() > 1) {
    parts.pop_back();
  }
  // This check must come before the computation of free_octets, which would wrap around for more
  // than five numbers.
  if (parts.size() > 4) {
    return std::nullopt;
  }
  std::vector<std::uint64_t> numbers;
  for (const std::string_view part : parts) {
    const std::optional<std::uint64_t> number = parse_ipv4_number(part);
    if (!number) {
      return std::nullopt;
    }
    numbers.push_back(*number);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255) {
      return std::nullopt;
    }
  }
  // The last number fills all the octets that the earlier parts leave.
  const std::size_t free_octets = 5 - numbers.size();
  // With "1.2.3" there are two free octets, so 3 is tested against 65536 and the address becomes
  // 1.2.0.3.
  if (numbers.back() >= (std::uint64_t{1} << (8 * free_octets))) {
    return std::nullopt;
  }
  std::uint64_t address = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    // The last number is below the lowest bit used here, so the additions never carry into one
    // another and the sum fits in 32 bits.
    address += numbers[i] << (8 * (3 - i));
  }
  return static_cast<std::uint32_t>(address);
}

std::string serialize_ipv4(std::uint32_t address) {
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xFF);
    if (shift > 0) {
      out.push_back('.');
    }
  }
  return out;
}

// Reads the IPv4 form that may end an IPv6 address ("::ffff:1.2.3.4") into two pieces.
bool parse_embedded_ipv4(std::string_view input, std::size_t& pointer, Ipv6Address& address,
                         std::size_t& piece_index) {
  // Four octets fill two 16-bit pieces, so the last possible start is piece 6.
  if (piece_index > 6) {
    return false;
  }
  const auto at = [&](std::size_t i) { return i < input.size() ? input[i] : '\0'; };
  int numbers_seen = 0;
  while (pointer < input.size()) {
    if (numbers_seen > 0) {
      if (at(pointer) != '.' || numbers_seen >= 4) {
        return false;
      }
      ++pointer;
    }
    if (!is_ascii_digit(at(pointer))) {
      return false;
    }
    // -1 means that no digit has been read yet. That keeps it apart from a value of 0, after which
    // a further digit is a leading zero: "0" passes, "01" does not.
    int piece = -1;
    while (is_ascii_digit(at(pointer))) {
      const int digit = at(pointer) - '0';
      if (piece == 0) {
        return false;  // no leading zeros
      }
      piece = piece < 0 ? digit : piece * 10 + digit;
      if (piece > 255) {
        return false;
      }
      ++pointer;
    }
    // Two octets share a piece: for "1.2" it holds 1 after the first and 1 * 0x100 + 2 = 0x0102
    // after the second.
    address[piece_index] = static_cast<std::uint16_t>(address[piece_index] * 0x100 + piece);
    ++numbers_seen;
    if (numbers_seen == 2 || numbers_seen == 4) {
      ++piece_index;
    }
  }
  return numbers_seen == 4;
}

// `piece_index` is the next piece to write and `compress` the index just after the "::", if one
// was seen. Pieces that are never written stay zero.
std::optional<Ipv6Address> parse_ipv6(std::string_view input) {
  Ipv6Address address{};
  std::size_t piece_index = 0;
  std::optional<std::size_t> compress;
  std::size_t pointer = 0;
  const auto at = [&](std::size_t i) { return i < input.size() ? input[i] : '\0'; };
  const auto at_end = [&] { return pointer >= input.size(); };

  if (at(pointer) == ':') {
    if (at(pointer + 1) != ':') {
      return std::nullopt;
    }
    pointer += 2;
    // The "::" itself uses up one piece, so it stands for at least one zero piece.
    ++piece_index;
    compress = piece_index;
  }
  while (!at_end()) {
    if (piece_index == 8) {
      return std::nullopt;
    }
    if (at(pointer) == ':') {
      if (compress) {
        return std::nullopt;
      }
      ++pointer;
      ++piece_index;
      compress = piece_index;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    while (length < 4 && is_ascii_hex_digit(at(pointer))) {
      value = value * 0x10 + static_cast<unsigned>(hex_value(at(pointer)));
      ++pointer;
      ++length;
    }
    if (at(pointer) == '.') {
      if (length == 0) {
        return std::nullopt;
      }
      // The digits before the dot were read as hexadecimal, so the pointer goes back and they are
      // read again as a decimal octet.
      pointer -= length;
      if (!parse_embedded_ipv4(input, pointer, address, piece_index)) {
        return std::nullopt;
      }
      break;
    }
    if (at(pointer) == ':') {
      ++pointer;
      // A single colon must be followed by something, so "1:" is refused, while "1::" leaves the
      // second colon for the next round.
      if (at_end()) {
        return std::nullopt;
      }
    } else if (!at_end()) {
      return std::nullopt;
    }
    address[piece_index] = static_cast<std::uint16_t>(value);
    ++piece_index;
  }
  if (compress) {
    // Move the pieces after the "::" to the end of the address.
    std::size_t swaps = piece_index - *compress;
    // For "1::2:3" the pieces 2 and 3 sit at indexes 2 and 3 with `compress` at 2. Two swaps move
    // them to 6 and 7, and the zeros that come back fill the gap.
    piece_index = 7;
    while (piece_index != 0 && swaps > 0) {
      std::swap(address[piece_index], address[*compress + swaps - 1]);
      --piece_index;
      --swaps;
    }
  } else if (piece_index != 8) {
    return std::nullopt;
  }
  return address;
}

std::string serialize_ipv6(const Ipv6Address& address) {
  // The first longest run of two or more zero pieces is written as "::".
  std::optional<std::size_t> compress;
  // Starting at 1 keeps a lone zero piece from being compressed, and the strict comparison below
  // lets the earlier of two equal runs win.
  std::size_t longest = 1;
  for (std::size_t i = 0; i < address.size();) {
    std::size_t run = 0;
    while (i + run < address.size() && address[i + run] == 0) {
      ++run;
    }
    if (run > longest) {
      longest = run;
      compress = i;
    }
    i += run == 0 ? 1 : run;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "[";
  for (std::size_t i = 0; i < address.size(); ++i) {
    if (compress && i == *compress) {
      // Unless the run is at the start, the piece before it has already written one colon, so a
      // single one completes the "::".
      out += i == 0 ? "::" : ":";
      i += longest - 1;
      continue;
    }
    std::string piece;
    unsigned value = address[i];
    // The body runs at least once, so that a zero piece is written as "0".
    do {
      piece.insert(piece.begin(), kHex[value & 0xF]);
      value >>= 4;
    } while (value != 0);
    out += piece;
    if (i != 7) {
      out.push_back(':');
    }
  }
  out.push_back(']');
  return out;
}

// The text is neither decoded nor lower-cased here. Empty input is a valid result of its own kind,
// not a failure.
std::optional<Host> parse_opaque_host(std::string_view input) {
  for (const char c : input) {
    if (is_forbidden_host_code_point(static_cast<unsigned char>(c))) {
      return std::nullopt;
    }
  }
  if (input.empty()) {
    return Host{HostKind::Empty, ""};
  }
  return Host{HostKind::Opaque, percent_encode(input, EncodeSet::C0Control)};
}

// Domain to ASCII for ASCII input, where the IDNA mapping reduces to lower-casing.
std::optional<std::string> domain_to_ascii(std::string_view domain) {
  std::string ascii;
  ascii.reserve(domain.size());
  for (const char c : domain) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80 || is_forbidden_domain_code_point(byte)) {
      return std::nullopt;
    }
    ascii.push_back(to_ascii_lower(c));
  }
  if (ascii.empty()) {
    return std::nullopt;
  }
  return ascii;
}

}  // namespace

std::optional<Host> parse_host(std::string_view input, bool special) {
  if (!input.empty() && input.front() == '[') {
    if (input.size() < 2 || input.back() != ']') {
      return std::nullopt;
    }
    const std::optional<Ipv6Address> address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) {
      return std::nullopt;
    }
    return Host{HostKind::Ipv6, serialize_ipv6(*address)};
  }
  if (!special) {
    return parse_opaque_host(input);
  }
  // Decoding comes before the check for forbidden characters, so "ex%41mple" becomes "example",
  // while "a%2Fb" is refused for its decoded '/'.
  const std::optional<std::string> domain = domain_to_ascii(percent_decode(input));
  if (!domain) {
    return std::nullopt;
  }
  if (ends_in_number(*domain)) {
    const std::optional<std::uint32_t> address = parse_ipv4(*domain);
    if (!address) {
      return std::nullopt;
    }
    return Host{HostKind::Ipv4, serialize_ipv4(*address)};
  }
  return Host{HostKind::Domain, *domain};
}

}  // namespace keymoor::url::detail

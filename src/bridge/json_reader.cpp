#include "bridge/json_reader.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <string>
#include <system_error>
#include <utility>

#include "support/utf8.h"

namespace keymoor::bridge {
namespace {

using json = nlohmann::json;

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Arrays this long are grown to the size the rest of the text suggests (see below).
constexpr std::size_t kLargeArray = 4096;

void append_utf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// One pass over the text, recursing once per open array or object (at most max_nesting deep).
// Every reader returns false at the first thing it does not take; the value is then abandoned.
class Reader {
 public:
  Reader(std::string_view text, std::size_t max_nesting)
      : at_(reinterpret_cast<const unsigned char*>(text.data())),
        end_(at_ + text.size()),
        max_nesting_(max_nesting) {}

  std::optional<json> document() {
    json value;
    skip_space();
    if (!value_into(value, 0)) return std::nullopt;
    skip_space();
    if (at_ != end_) return std::nullopt;
    return value;
  }

 private:
  bool value_into(json& out, std::size_t depth) {
    if (at_ == end_) return false;
    switch (*at_) {
      case '[':
        return depth < max_nesting_ && array_into(out, depth + 1);
      case '{':
        return depth < max_nesting_ && object_into(out, depth + 1);
      case '"': {
        std::string text;
        if (!string_into(text)) return false;
        out = std::move(text);
        return true;
      }
      case 't':
        return literal_into(out, "true", true);
      case 'f':
        return literal_into(out, "false", false);
      case 'n':
        return literal_into(out, "null", nullptr);
      default:
        return number_into(out);
    }
  }

  bool array_into(json& out, std::size_t depth) {
    const unsigned char* start = at_++;
    out = json::array();
    auto& items = out.get_ref<json::array_t&>();
    skip_space();
    if (take(']')) return true;
    for (;;) {
      if (items.size() == items.capacity() && items.size() >= kLargeArray) {
        reserve_for_the_rest(items, static_cast<std::size_t>(at_ - start));
      }
      skip_space();
      if (at_ != end_ && (is_digit(static_cast<char>(*at_)) || *at_ == '-')) {
        // Numbers, the bulk of a large array, are made in their place.
        if (!number_into(items)) return false;
      } else if (!value_into(items.emplace_back(), depth)) {
        return false;
      }
      skip_space();
      if (take(']')) {
        // A guess far too large (the text went on past the array) is not kept.
        if (items.capacity() - items.size() > items.size() / 4 + kLargeArray) items.shrink_to_fit();
        return true;
      }
      if (!take(',')) return false;
    }
  }

  // A large array grows once more, to the size the rest of the text suggests at the rate of
  // text per element so far (an eighth more), instead of doubling and moving every element
  // several times. No element takes fewer than two bytes of text, which bounds the guess; room
  // that goes unused is given back when the array closes (see array_into).
  void reserve_for_the_rest(json::array_t& items, std::size_t consumed) {
    const auto remaining = static_cast<std::size_t>(end_ - at_);
    const std::size_t bound = remaining / 2 + 1;
    std::size_t extra = remaining * items.size() / std::max<std::size_t>(consumed, 1);
    extra += extra / 8 + 16;
    items.reserve(items.size() + std::min(extra, bound));
  }

  bool object_into(json& out, std::size_t depth) {
    ++at_;
    out = json::object();
    auto& members = out.get_ref<json::object_t&>();
    skip_space();
    if (take('}')) return true;
    for (;;) {
      skip_space();
      std::string name;
      if (at_ == end_ || *at_ != '"' || !string_into(name)) return false;
      skip_space();
      if (!take(':')) return false;
      skip_space();
      // A repeated name keeps its last value, as the library's reading does.
      if (!value_into(members[std::move(name)], depth)) return false;
      skip_space();
      if (take('}')) return true;
      if (!take(',')) return false;
    }
  }

  bool string_into(std::string& out) {
    ++at_;  // the opening quote
    const unsigned char* run = at_;
    while (at_ != end_) {
      const unsigned char c = *at_;
      if (c == '"') {
        out.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(at_ - run));
        ++at_;
        return true;
      }
      if (c == '\\') {
        out.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(at_ - run));
        if (!escape_into(out)) return false;
        run = at_;
      } else if (c < 0x20) {
        return false;
      } else if (c < 0x80) {
        ++at_;
      } else {
        const utf8::Sequence sequence = utf8::sequence_at(rest(), 0);
        if (!sequence.well_formed) return false;
        at_ += sequence.length;
      }
    }
    return false;
  }

  bool escape_into(std::string& out) {
    ++at_;  // the backslash
    if (at_ == end_) return false;
    const unsigned char c = *at_++;
    switch (c) {
      case '"':
        out += '"';
        return true;
      case '\\':
        out += '\\';
        return true;
      case '/':
        out += '/';
        return true;
      case 'b':
        out += '\b';
        return true;
      case 'f':
        out += '\f';
        return true;
      case 'n':
        out += '\n';
        return true;
      case 'r':
        out += '\r';
        return true;
      case 't':
        out += '\t';
        return true;
      case 'u':
        break;
      default:
        return false;
    }
    char32_t code = 0;
    if (!hex4(code)) return false;
    if (code >= 0xDC00 && code <= 0xDFFF) return false;  // a low surrogate alone
    if (code >= 0xD800 && code <= 0xDBFF) {
      char32_t low = 0;
      if (!take('\\') || !take('u') || !hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    }
    append_utf8(out, code);
    return true;
  }

  bool hex4(char32_t& code) {
    if (end_ - at_ < 4) return false;
    for (int i = 0; i < 4; ++i) {
      const unsigned char c = *at_++;
      unsigned digit = 0;
      if (c >= '0' && c <= '9') {
        digit = c - '0';
      } else if (c >= 'a' && c <= 'f') {
        digit = c - 'a' + 10;
      } else if (c >= 'A' && c <= 'F') {
        digit = c - 'A' + 10;
      } else {
        return false;
      }
      code = code * 16 + digit;
    }
    return true;
  }

  // The library keeps an integer as unsigned (non-negative) or signed when it fits, and reads
  // everything else, integers out of range included, as a double.
  bool number_into(json& out) {
    return number([&](auto value) { out = value; });
  }
  bool number_into(json::array_t& items) {
    return number([&](auto value) { items.emplace_back(value); });
  }

  template <typename Place>
  bool number(Place place) {
    const unsigned char* start = at_;
    const bool negative = take('-');
    const unsigned char* digits = at_;
    if (at_ == end_ || !is_digit(static_cast<char>(*at_))) return false;
    if (*at_ == '0') {
      ++at_;
    } else {
      while (at_ != end_ && is_digit(static_cast<char>(*at_))) ++at_;
    }
    const auto count = static_cast<std::size_t>(at_ - digits);
    bool integral = true;
    if (take('.')) {
      integral = false;
      if (!digit_run()) return false;
    }
    if (at_ != end_ && (*at_ == 'e' || *at_ == 'E')) {
      integral = false;
      ++at_;
      if (!take('+')) (void)take('-');
      if (!digit_run()) return false;
    }
    // Up to 19 digits always fit 64 bits; 20 do up to the largest value, whose text they are
    // then compared with (the same length, so the byte order is the numeric order).
    constexpr std::string_view kLargestUnsigned = "18446744073709551615";
    const bool fits =
        count < kLargestUnsigned.size() ||
        (count == kLargestUnsigned.size() &&
         std::string_view(reinterpret_cast<const char*>(digits), count) <= kLargestUnsigned);
    if (integral && fits) {
      std::uint64_t magnitude = 0;
      for (const unsigned char* d = digits; d != digits + count; ++d) {
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(*d - '0');
      }
      constexpr std::uint64_t kMostNegative = std::uint64_t{1} << 63;
      if (!negative) {
        place(static_cast<json::number_unsigned_t>(magnitude));
        return true;
      }
      if (magnitude <= kMostNegative) {
        place(magnitude == kMostNegative ? std::numeric_limits<json::number_integer_t>::min()
                                         : -static_cast<json::number_integer_t>(magnitude));
        return true;
      }
    }
#if defined(__cpp_lib_to_chars)
    double value = 0;
    const auto [stop, error] = std::from_chars(reinterpret_cast<const char*>(start),
                                               reinterpret_cast<const char*>(at_), value);
    // Out of range either way: the library refuses an overflow and keeps an underflow, as its
    // own reading rounds it; both are left to it.
    if (error != std::errc() || stop != reinterpret_cast<const char*>(at_)) return false;
    place(value);
    return true;
#else
    // Without a floating-point from_chars (libc++ before 17) floats are left to the library's
    // reading: strtod would follow the C locale's decimal point, which the library corrects.
    (void)start;
    return false;
#endif
  }

  std::string_view rest() const {
    return {reinterpret_cast<const char*>(at_), static_cast<std::size_t>(end_ - at_)};
  }

  bool digit_run() {
    const unsigned char* first = at_;
    while (at_ != end_ && is_digit(static_cast<char>(*at_))) ++at_;
    return at_ != first;
  }

  bool literal_into(json& out, std::string_view word, json value) {
    if (!rest().starts_with(word)) return false;
    at_ += word.size();
    out = std::move(value);
    return true;
  }

  bool take(char c) {
    if (at_ == end_ || *at_ != static_cast<unsigned char>(c)) return false;
    ++at_;
    return true;
  }

  void skip_space() {
    while (at_ != end_ && (*at_ == ' ' || *at_ == '\n' || *at_ == '\r' || *at_ == '\t')) ++at_;
  }

  const unsigned char* at_;
  const unsigned char* end_;
  std::size_t max_nesting_;
};

}  // namespace

std::optional<json> read_json_quickly(std::string_view text, std::size_t max_nesting) {
  return Reader(text, max_nesting).document();
}

}  // namespace keymoor::bridge

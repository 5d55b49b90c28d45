#include "bridge/json_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <random>
#include <string>

#include "bridge/json_text.h"

// The quick reader is held to the library's own parser: whatever it reads must be what the
// library makes of the same text, down to each number's kind.
namespace keymoor::bridge {
namespace {

using nlohmann::json;

// Equal values of equal kinds all the way down (the library's == takes 1, 1u and 1.0 as one).
::testing::AssertionResult same_value(const json& a, const json& b) {
  if (a.type() != b.type() || a.dump() != b.dump()) {
    return ::testing::AssertionFailure()
           << a.dump() << " (" << a.type_name() << ") against " << b.dump() << " ("
           << b.type_name() << ")";
  }
  if (a.is_structured()) {
    auto left = a.begin();
    for (auto right = b.begin(); right != b.end(); ++left, ++right) {
      if (auto same = same_value(*left, *right); !same) return same;
    }
  }
  return ::testing::AssertionSuccess();
}

// The library's reading of `text`, without the quick reader in front of it.
std::optional<json> library_reading(const std::string& text) {
  json value = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

void expect_read_as_library_reads(const std::string& text) {
  const std::optional<json> quick = read_json_quickly(text, kMaxJsonNesting);
  ASSERT_TRUE(quick.has_value()) << text;
  const std::optional<json> library = library_reading(text);
  ASSERT_TRUE(library.has_value()) << text;
  EXPECT_TRUE(same_value(*quick, *library)) << text;
}

TEST(JsonReader, ReadsEveryFormAsTheLibraryDoes) {
  for (const char* text : {
           "0", "-0", "7", "-7", "18446744073709551615", "18446744073709551616",
           "99999999999999999999", "123456789012345678901234", "9223372036854775807",
           "-9223372036854775808", "-9223372036854775809", "-18446744073709551616", "0.5",
           "-0.0", "1e5", "1E+5", "2e-3", "1.7976931348623157e308", "2.2250738585072014e-308",
           "0.1000000000000000055511151231257827", "3.14159265358979323846264338327950288",
           "true", "false", "null", "\"\"", "\"plain\"", "\"\\\" \\\\ \\/ \\b \\f \\n \\r \\t\"",
           "\"\\u0000\\u001f\\u00e9\\u20AC\\uFFFF\"", "\"\\ud83d\\ude00\"", "\"ä € 😀 \xed\x9f\xbf\"",
           " \t\r\n[ 1 , [ ] , { } , \"x\" ] \n", "[]", "{}", "[[[]]]",
           "{\"a\":1,\"b\":[true,null],\"c\":{\"d\":\"e\"}}", "{\"a\":1,\"a\":[2],\"a\":3}",
           "{\"\":0}", "[1.0,1,-1,1e0]"}) {
    expect_read_as_library_reads(text);
  }
}

// A malformed text, or one deeper than the limit, is left to the library, whose description
// of the fault is the one a page gets.
TEST(JsonReader, LeavesMalformedTextsAndTheRareFormsToTheLibrary) {
  for (const char* text : {
           "", " ", "[", "[1,]", "[,1]", "{\"a\"}", "{\"a\":}", "{a:1}", "{\"a\":1,}", "[1 2]",
           "01", "-", "1.", ".5", "1e", "1e+", "+1", "0x1", "NaN", "Infinity", "tru", "nul",
           "\"open", "\"\\x\"", "\"\\u12\"", "\"\\ud800\"", "\"\\udc00\"", "\"\\ud800\\u0041\"",
           "\"tab\there\"", "\"\xc0\xaf\"", "\"\xe0\x80\xaf\"", "\"\xed\xa0\x80\"",
           "\"\xf4\x90\x80\x80\"", "\"\xff\"", "\"\xc3\"", "[1] [2]", "1e400", "-1e400",
           "1e-400", "\xef\xbb\xbf[1]"}) {
    EXPECT_FALSE(read_json_quickly(text, kMaxJsonNesting).has_value()) << text;
  }
  const std::string deepest =
      std::string(kMaxJsonNesting, '[') + std::string(kMaxJsonNesting, ']');
  EXPECT_TRUE(read_json_quickly(deepest, kMaxJsonNesting).has_value());
  EXPECT_FALSE(read_json_quickly("[" + deepest + "]", kMaxJsonNesting).has_value());
  EXPECT_FALSE(read_json_quickly("{\"a\":" + deepest + "}", kMaxJsonNesting).has_value());
}

// Numbers as pages write them: integers of every length and doubles written shortest
// (JavaScript's own way) and at full precision.
TEST(JsonReader, ReadsRandomNumbersAsTheLibraryDoes) {
  std::mt19937_64 random(20261231);
  std::string text = "[";
  for (int i = 0; i < 20000; ++i) {
    const std::uint64_t bits = random();
    double real = 0;
    static_assert(sizeof real == sizeof bits);
    std::memcpy(&real, &bits, sizeof real);
    if (!std::isfinite(real)) real = 1.5;
    switch (i % 4) {
      case 0: text += std::to_string(bits >> (bits % 64)); break;
      case 1: text += std::to_string(-static_cast<std::int64_t>(bits >> (bits % 64))); break;
      case 2: text += json(real).dump(); break;
      default: {
        char digits[64];
        std::snprintf(digits, sizeof digits, "%.17e", real);
        text += digits;
      }
    }
    text += ',';
  }
  text.back() = ']';
  expect_read_as_library_reads(text);
}

// A large array is grown to the size the rest of the text suggests; when the text goes on
// long after it, the room guessed too much is given back.
TEST(JsonReader, LargeArraysKeepNoRoomTheyDoNotUse) {
  std::string numbers = "[";
  for (int i = 0; i < 10000; ++i) numbers += (i == 0 ? "" : ",") + std::to_string(i % 251);
  numbers += "]";
  const std::string text = "[" + numbers + "," + numbers + ",\"" + std::string(1 << 20, 'x') +
                           "\"]";
  const std::optional<json> value = read_json_quickly(text, kMaxJsonNesting);
  ASSERT_TRUE(value.has_value());
  EXPECT_TRUE(same_value(*value, *library_reading(text)));
  for (int i = 0; i < 2; ++i) {
    const auto& items = value->at(i).get_ref<const json::array_t&>();
    EXPECT_EQ(items.size(), 10000U);
    EXPECT_LE(items.capacity(), 10000U + 10000U / 4 + 4096U);
  }
}

TEST(JsonReader, ParseJsonTextKeepsTheLibrarysVerdictAndFaults) {
  const Result<json> underflow = parse_json_text("[1e-400]");
  ASSERT_TRUE(underflow) << underflow.error().message;
  EXPECT_EQ(underflow->at(0).get<double>(), 0.0);
  EXPECT_EQ(parse_json_text("[1,]").error().message,
            "parse error at line 1, column 4: syntax error while parsing value - unexpected "
            "']'; expected '[', '{', or a literal");
  EXPECT_EQ(parse_json_text(std::string(kMaxJsonNesting + 1, '[')).error().message,
            "JSON nesting deeper than 128 levels");
}

}  // namespace
}  // namespace keymoor::bridge

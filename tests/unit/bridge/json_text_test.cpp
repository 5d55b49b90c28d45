#include "bridge/json_text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "bridge/json_reader.h"

namespace keymoor::bridge {
namespace {

using nlohmann::json;
using namespace std::string_literals;

// The JSON library's lexer takes a NUL byte for the end of the input; a page's text is whole
// only when nothing but whitespace follows its value, for both readers and both entry points.
TEST(JsonText, ATextEndsOnlyWhereItsValueAndWhitespaceEnd) {
  constexpr std::string_view kNulAfterValue =
      "syntax error while parsing value - unexpected control character U+0000 (NUL); expected "
      "end of input";
  const struct {
    const char* name;
    std::string text;
    std::string error;
  } kCases[] = {
      {"NUL after an object, then a second one", "{\"a\":1}\0{\"b\":2}"s,
       "parse error at line 1, column 8: " + std::string(kNulAfterValue)},
      {"NUL after a number", "12\0"s,
       "parse error at line 1, column 3: " + std::string(kNulAfterValue)},
      {"NUL after whitespace on a later line", "[1,\n 2] \0\0"s,
       "parse error at line 2, column 5: " + std::string(kNulAfterValue)},
      {"a bridge message, NULs and a second message with another key",
       "{\"cmd\":\"a\",\"__BRIDGE_INVOKE_KEY__\":\"k1\"}\0\0{\"__BRIDGE_INVOKE_KEY__\":\"k2\"}"s,
       "parse error at line 1, column 41: " + std::string(kNulAfterValue)},
      {"NUL inside a string", "[\"a\0\"]"s,
       "parse error at line 1, column 4: syntax error while parsing value - invalid string: "
       "control character U+0000 (NUL) must be escaped to \\u0000; last read: '\"a<U+0000>'"},
      {"NUL before the value", "\0{}"s,
       "parse error at line 1, column 1: syntax error while parsing value - unexpected end of "
       "input; expected '[', '{', or a literal"},
      {"text after the value", "{} x"s,
       "parse error at line 1, column 4: syntax error while parsing value - invalid literal; "
       "last read: '{} x'; expected end of input"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(read_json_quickly(c.text, kMaxJsonNesting).has_value());
    const Result<json> parsed = parse_json_text(c.text);
    ASSERT_FALSE(parsed.has_value()) << parsed->dump();
    EXPECT_EQ(parsed.error().message, c.error);
    const Status checked = check_json_text(c.text);
    ASSERT_FALSE(checked.has_value());
    EXPECT_EQ(checked.error().message, c.error);
  }
  // Whitespace after the value, and a NUL written as an escape inside a string, are whole texts.
  for (const std::string& text : {"{\"a\":1} \n\t\r"s, "[\"a\\u0000\"]"s}) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(parse_json_text(text).has_value());
    EXPECT_TRUE(check_json_text(text).has_value());
  }
}

// A string literal is the library's own writing of the text, bad UTF-8 replaced, whichever
// way it is made.
TEST(JsonText, StringLiteralsAreWrittenAsTheLibraryWritesThem) {
  const struct {
    const char* name;
    std::string text;
    std::string literal;
  } kCases[] = {
      {"empty", "", R"("")"},
      {"printable ASCII", "C:/work/app ~!", R"("C:/work/app ~!")"},
      {"a quote", "say \"hi\"", R"("say \"hi\"")"},
      {"a backslash", R"(C:\x)", R"("C:\\x")"},
      {"control characters", "a\tb\n\x01", R"("a\tb\n\u0001")"},
      {"DEL stands", "\x7F", "\"\x7F\""},
      {"UTF-8 stands", "K\xC3\xB6" "ln", "\"K\xC3\xB6" "ln\""},
      {"bad UTF-8 is replaced", "a\xFF" "b", "\"a\xEF\xBF\xBD" "b\""},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(json_string(row.text), row.literal);
    EXPECT_EQ(json_dump(json(row.text)), row.literal);
  }
}

TEST(ReleaseJson, TakesApartNestedAndLargeValuesAndLeavesNull) {
  json pixels = json::array();
  for (int i = 0; i < 100000; ++i) pixels.push_back(i % 251);
  const std::string text = "[[],{},[{\"a\":[1,{\"b\":{}}]},\"s\",null],{\"x\":{\"y\":[2,[3]]}}]";
  for (json value : {json(7), json::object(), json::parse(text),
                     json{{"rgba", pixels}, {"width", 250}, {"height", 100}}}) {
    release_json(value);
    EXPECT_TRUE(value.is_null());
  }
}

TEST(ReleaseJson, TakesApartTheDeepestValueAPageMaySend) {
  const std::string text =
      std::string(kMaxJsonNesting, '[') + "1" + std::string(kMaxJsonNesting, ']');
  Result<json> value = parse_json_text(text);
  ASSERT_TRUE(value) << value.error().message;
  release_json(*value);
  EXPECT_TRUE(value->is_null());
}

}  // namespace
}  // namespace keymoor::bridge

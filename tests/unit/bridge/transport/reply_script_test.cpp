/*
 * Checks the script text that answers a page's call: which of the two callback ids it names and
 * how the reply's JSON stands in it. reply_script() takes the success id, the JSON text and the
 * error id in that order, while embedded_json() gives just the argument for valid text.
 * json_of_size() makes texts on both sides of the size at which arrays and objects change from a
 * literal to a JSON.parse string, and call() builds the script to compare with.
 */
#include "bridge/transport/reply_script.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace keymoor::bridge {
namespace {

constexpr std::string_view kCall = "window.__BRIDGE_INTERNALS__.runCallback(";

// Joins the parts without quoting or escaping, so `embedded` must already be script text:
// call("7", "[]") ends in runCallback(7, []).
std::string call(std::string_view id, std::string_view embedded) {
  return std::string(kCall) + std::string(id) + ", " + std::string(embedded) + ")";
}

// A JSON text of exactly `size` bytes: ["aaa…"], {"a":"aaa…"} or "aaa…".
std::string json_of_size(char opener, std::size_t size) {
  // Each subtracted number counts the fixed characters: 4 for the array, 8 for the object, 2 for
  // the string. A smaller size would wrap the unsigned subtraction, so 4 is the least an array row
  // can ask for.
  switch (opener) {
    case '[': return "[\"" + std::string(size - 4, 'a') + "\"]";
    case '{': return "{\"a\":\"" + std::string(size - 8, 'a') + "\"}";
    default: return "\"" + std::string(size - 2, 'a') + "\"";
  }
}

TEST(ReplyScript, LiteralUpTo10240BytesJsonParseAboveForObjectsAndArrays) {
  struct Row {
    char opener;
    std::size_t size;
    bool parse_form;
  };
  const Row rows[] = {
      {'[', 10240, false}, {'[', 10241, true}, {'{', 10240, false}, {'{', 10241, true},
      {'"', 10240, false}, {'"', 10241, false}, {'"', 50000, false}, {'[', 4, false},
  };
  for (const Row& row : rows) {
    const std::string text = json_of_size(row.opener, row.size);
    // A miscounted byte in json_of_size() would move a row across the 10240 boundary and test the
    // wrong form.
    ASSERT_EQ(text.size(), row.size);
    SCOPED_TRACE(std::string(1, row.opener) + " " + std::to_string(row.size));
    // The filler has no single quote, backslash or line break, so the text can stand between the
    // quotes unescaped.
    const std::string expected = row.parse_form ? "JSON.parse('" + text + "')" : text;
    EXPECT_EQ(embedded_json(text), expected);
    EXPECT_EQ(reply_script(7, text, 8), call("7", expected));
  }
}

TEST(ReplyScript, JsonParseFormEscapesWhatASingleQuotedStringCannotHold) {
  // The spaces alone fill the 10240 bytes, so the rest pushes the text into the JSON.parse form;
  // JSON allows blanks between tokens.
  const std::string padding(10240, ' ');
  const std::string text = "[\"it's\",\"a\\\\b\",\"\\\"q\\\"\",\r\n1" + padding + "]";
  // Backslashes are doubled, single quotes get one, and CR and LF become \r and \n; double quotes
  // pass as they are. The two backslashes in a\\b thus become four.
  EXPECT_EQ(embedded_json(text),
            "JSON.parse('[\"it\\'s\",\"a\\\\\\\\b\",\"\\\\\"q\\\\\"\",\\r\\n1" + padding +
                "]')");
  // The literal form is the text unchanged.
  const std::string small = "[\"it's\",\"a\\\\b\",\r\n1]";
  EXPECT_EQ(embedded_json(small), small);
}

TEST(ReplyScript, InvalidJsonGoesToTheErrorCallback) {
  struct Row {
    std::string_view json;
    std::string_view script;
  };
  const Row rows[] = {
      {"{\"ok\":true}", R"(window.__BRIDGE_INTERNALS__.runCallback(1, {"ok":true}))"},
      {"null", "window.__BRIDGE_INTERNALS__.runCallback(1, null)"},
      {" 5 ", "window.__BRIDGE_INTERNALS__.runCallback(1,  5 )"},
      {"", "window.__BRIDGE_INTERNALS__.runCallback(4294967295, \"parse error at line 1, column "
           "1: syntax error while parsing value - unexpected end of input; expected '[', '{', "
           "or a literal\")"},
      {"{x", "window.__BRIDGE_INTERNALS__.runCallback(4294967295, \"parse error at line 1, "
             "column 2: syntax error while parsing object key - invalid literal; last read: "
             "'{x'; expected string literal\")"},
      {"[1] [2]", "window.__BRIDGE_INTERNALS__.runCallback(4294967295, \"parse error at line 1, "
                  "column 5: syntax error while parsing value - unexpected '['; expected end of "
                  "input\")"},
      {"undefined", "window.__BRIDGE_INTERNALS__.runCallback(4294967295, \"parse error at line "
                    "1, column 1: syntax error while parsing value - invalid literal; last read: "
                    "'u'\")"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("\"" + std::string(row.json) + "\"");
    EXPECT_EQ(reply_script(1, row.json, 4294967295U), row.script);
  }
}

TEST(ReplyScript, ReplyTextsAreCheckedWithoutANestingLimit) {
  // Replies come from the shell's own commands, not from a page.
  const std::string deep = std::string(6000, '[') + std::string(6000, ']');
  // The 12000 brackets pass the 10240 limit, hence the JSON.parse form.
  EXPECT_EQ(reply_script(0, deep, 1), call("0", "JSON.parse('" + deep + "')"));
}

}  // namespace
}  // namespace keymoor::bridge

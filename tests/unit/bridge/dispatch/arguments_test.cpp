/*
 * Checks how command arguments are read from an invocation's body, and the exact error texts a
 * caller receives. Tables of rows go through decode(), which picks the C++ type at run time, and
 * outcome(), which turns a result into one string so that values and errors compare alike. The
 * later tests cover key matching, the fallback of the label argument to the calling window or
 * webview, and the wording helper itself.
 */
#include "bridge/dispatch/arguments.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace keymoor::bridge {
namespace {

using nlohmann::json;

// Stands for the template argument, which a table row cannot hold itself; decode() maps each value
// to a call.
enum class Decode { String, OptionalString, U32, I32, Double, Bool, IntList };

// The decoded value as JSON text, or "error: " + the argument error.
template <class T>
std::string outcome(const Result<T>& result) {
  if (!result) return "error: " + result.error().message;
  // JSON text keeps types apart: a string appears with its quotes, and the double 3 appears as
  // 3.0.
  return json(*result).dump();
}

// Overload resolution prefers this more specialised template for an optional result, so absence is
// reported separately from a value.
template <class T>
std::string outcome(const Result<std::optional<T>>& result) {
  if (!result) return "error: " + result.error().message;
  // The first dereference opens the result and the second the optional. The bare word absent
  // cannot be mistaken for a decoded string, which would carry quotes.
  return *result ? json(**result).dump() : "absent";
}

std::string decode(Decode kind, const InvokeBody& body, std::string_view key) {
  // Fixed for all rows, which is why the expected errors name this command.
  constexpr std::string_view command = "listen";
  switch (kind) {
    case Decode::String: return outcome(required_argument<std::string>(command, body, key));
    case Decode::OptionalString:
      return outcome(optional_argument<std::string>(command, body, key));
    case Decode::U32: return outcome(required_argument<std::uint32_t>(command, body, key));
    case Decode::I32: return outcome(required_argument<std::int32_t>(command, body, key));
    case Decode::Double: return outcome(required_argument<double>(command, body, key));
    case Decode::Bool: return outcome(required_argument<bool>(command, body, key));
    case Decode::IntList: return outcome(required_argument<std::vector<int>>(command, body, key));
  }
  // Each enumerator returns above; this covers a value outside the enumeration and gives the
  // function a return on every path.
  return "unreachable";
}

// The views point at string literals in the tables, while expected owns its text because many rows
// build it by joining pieces.
struct DecodeRow {
  std::string_view name;
  InvokeBody body;
  std::string_view key;
  Decode kind;
  std::string expected;
};

TEST(Arguments, DecodesByKeyWithExactErrorTexts) {
  // The errors have two layers: this prefix names the argument and the command, and the reason
  // follows it.
  const std::string prefix = "error: invalid args `event` for command `listen`: ";
  const std::string missing = prefix + "command listen missing required key event";
  // A bytes payload has no members to look up, so it is an error even when it is empty or the
  // argument is optional.
  const std::string bytes =
      prefix + "command listen expected a value for key event but the IPC call used a bytes payload";
  const std::string u32_range = " is not an integer from 0 to 4294967295";
  // In this JSON library a braced list of pairs that start with a string becomes an object, so
  // json{{"event", 5}} has one member; arrays are therefore made with json::array. The number rows
  // sit at the edges of each range: 4294967295 passes as u32 and 4294967296 fails. Booleans are
  // refused as numbers, so true does not turn into 1. A null counts as absent for an optional
  // argument but as a wrong type for a required one.
  const std::vector<DecodeRow> rows = {
      {"string", json{{"event", "a"}}, "event", Decode::String, "\"a\""},
      {"unknown members are ignored", json{{"event", "a"}, {"other", 1}}, "event",
       Decode::String, "\"a\""},
      {"missing", json::object(), "event", Decode::String, missing},
      {"null body has no members", json(nullptr), "event", Decode::String, missing},
      {"array body has no members", json::array({1}), "event", Decode::String, missing},
      {"bytes payload", Bytes{1, 2}, "event", Decode::String, bytes},
      {"empty bytes payload", Bytes{}, "event", Decode::String, bytes},
      {"string from number", json{{"event", 5}}, "event", Decode::String,
       prefix + "type must be string, but is number"},
      {"present null is a wrong type for a required value", json{{"event", nullptr}}, "event",
       Decode::String, prefix + "type must be string, but is null"},
      {"optional absent", json::object(), "event", Decode::OptionalString, "absent"},
      {"optional null", json{{"event", nullptr}}, "event", Decode::OptionalString, "absent"},
      {"optional present", json{{"event", "x"}}, "event", Decode::OptionalString, "\"x\""},
      {"optional wrong type", json{{"event", true}}, "event", Decode::OptionalString,
       prefix + "type must be string, but is boolean"},
      {"optional from bytes", Bytes{7}, "event", Decode::OptionalString, bytes},
      {"u32", json{{"event", 7}}, "event", Decode::U32, "7"},
      {"u32 max", json{{"event", 4294967295u}}, "event", Decode::U32, "4294967295"},
      {"u32 negative", json{{"event", -1}}, "event", Decode::U32,
       prefix + "number -1" + u32_range},
      {"u32 too large", json{{"event", 4294967296u}}, "event", Decode::U32,
       prefix + "number 4294967296" + u32_range},
      {"u32 fraction", json{{"event", 1.5}}, "event", Decode::U32,
       prefix + "number 1.5" + u32_range},
      {"u32 from string", json{{"event", "7"}}, "event", Decode::U32,
       prefix + "type must be number, but is string"},
      {"u32 from boolean", json{{"event", true}}, "event", Decode::U32,
       prefix + "type must be number, but is boolean"},
      {"i32 negative", json{{"event", -5}}, "event", Decode::I32, "-5"},
      {"i32 too large", json{{"event", 2147483648u}}, "event", Decode::I32,
       prefix + "number 2147483648 is not an integer from -2147483648 to 2147483647"},
      {"double from integer", json{{"event", 3}}, "event", Decode::Double, "3.0"},
      {"double", json{{"event", -2.5}}, "event", Decode::Double, "-2.5"},
      {"double from boolean", json{{"event", false}}, "event", Decode::Double,
       prefix + "type must be number, but is boolean"},
      {"double missing", json::object(), "event", Decode::Double, missing},
      {"bool", json{{"event", true}}, "event", Decode::Bool, "true"},
      {"bool from number", json{{"event", 1}}, "event", Decode::Bool,
       prefix + "type must be boolean, but is number"},
      {"other types: the library's description", json{{"event", "x"}}, "event", Decode::IntList,
       prefix + "type must be array, but is string"},
      {"other types: nested element", json{{"event", json::array({1, "x"})}}, "event",
       Decode::IntList, prefix + "type must be number, but is string"},
  };
  // The trace adds the row's name to a failure, since the expectation is the same line for each
  // row.
  for (const DecodeRow& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(decode(row.kind, row.body, row.key), row.expected);
  }
}

TEST(Arguments, KeysAreMatchedExactlyAsNamed) {
  // No conversion between camel case and snake case takes place. A near miss gives an error for a
  // required argument, but for an optional one it passes quietly as absent, as the last row shows.
  const std::vector<DecodeRow> rows = {
      {"camel case key", json{{"eventId", 3}}, "eventId", Decode::U32, "3"},
      {"snake case member is another key", json{{"event_id", 3}}, "eventId", Decode::U32,
       "error: invalid args `eventId` for command `listen`: command listen missing required key "
       "eventId"},
      {"letter case matters", json{{"EventId", 3}}, "eventId", Decode::OptionalString, "absent"},
  };
  for (const DecodeRow& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(decode(row.kind, row.body, row.key), row.expected);
  }
}

TEST(Arguments, LabelNamesTheCallerWhenAbsentNullOrEmpty) {
  struct Row {
    std::string_view name;
    InvokeBody body;
    std::string window;   // window_label_argument's answer or error
    std::string webview;  // webview_label_argument's answer or error
  };
  // Both label functions report the key as label, so one expected text serves for the window and
  // the webview.
  const std::string type_error =
      "error: invalid args `label` for command `title`: type must be string, but is number";
  const std::string bytes_error =
      "error: invalid args `label` for command `title`: command title expected a value for key "
      "label but the IPC call used a bytes payload";
  // The fallback covers a missing, null or empty label. A label of the wrong type stays an error
  // and does not fall back to the caller, and a named label is returned unchanged by both
  // functions.
  const std::vector<Row> rows = {
      {"absent", json::object(), "\"main\"", "\"main-view\""},
      {"null body", json(nullptr), "\"main\"", "\"main-view\""},
      {"null", json{{"label", nullptr}}, "\"main\"", "\"main-view\""},
      {"empty", json{{"label", ""}}, "\"main\"", "\"main-view\""},
      {"named", json{{"label", "second"}}, "\"second\"", "\"second\""},
      {"not a string", json{{"label", 5}}, type_error, type_error},
      {"bytes payload", Bytes{1}, bytes_error, bytes_error},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Invocation invocation;
    // The two labels differ on purpose of the check: if one function fell back to the other's
    // label, its column would not match.
    invocation.window_label = "main";
    invocation.webview_label = "main-view";
    invocation.command = "title";
    invocation.body = row.body;
    EXPECT_EQ(outcome(window_label_argument(invocation)), row.window);
    EXPECT_EQ(outcome(webview_label_argument(invocation)), row.webview);
  }
}

TEST(Arguments, ArgumentErrorText) {
  // The key comes first and the command second, the reverse of the order in which
  // required_argument and optional_argument take them.
  EXPECT_EQ(argument_error("x", "monitor_from_point", "why"),
            "invalid args `x` for command `monitor_from_point`: why");
}

}  // namespace
}  // namespace keymoor::bridge

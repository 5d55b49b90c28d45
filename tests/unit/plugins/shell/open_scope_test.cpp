/*
 * Checks how an `open` setting becomes a regular expression and which paths that expression
 * admits. A setting, or the plug-in section around it, goes through from_setting or
 * from_plugin_settings and yields a scope or an error; check then yields success or a refusal that
 * quotes the scope's pattern. A setting that is a text is wrapped as ^(?:...)$, while the built-in
 * patterns stand as they are. The tests are mostly tables of rows compared with exact texts, so a
 * reworded message or pattern fails here. The last test pins the rules of Regex itself for ^, $
 * and the dot.
 */
#include "plugins/shell/open_scope.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "support/page_texts.h"
#include "support/regex.h"

namespace keymoor::plugins {
namespace {

using nlohmann::json;
using testing::kDefaultOpenRefusal;

// The pattern in this text can match nothing: after the six letters `bridge`, ^ asks for the start
// of the text, which is already behind.
const std::string kNothingRefusal =
    "Scoped command argument at position 0 was found, but failed regex validation bridge^";

// A null pointer stands for a setting that is absent. Use it only for settings that must build:
// the expectation records a failure but does not stop, and value() is taken right after it.
OpenScope scope_for(const json* setting) {
  Result<OpenScope> scope = OpenScope::from_setting(setting);
  EXPECT_TRUE(scope) << scope.error().message;
  return std::move(scope).value();
}

// The error text of a check, or nullopt when the path is admitted.
std::optional<std::string> refusal(const OpenScope& scope, std::string_view path) {
  Status checked = scope.check(path);
  if (checked) return std::nullopt;
  return checked.error().message;
}

TEST(OpenScope, DefaultPatternAdmitsTheFourPrefixesWithTwoWordCharacters) {
  struct Case {
    const char* path;
    bool admitted;
  };
  const Case cases[] = {
      // Shortest admitted and longest refused for each prefix.
      {"https://ab", true},
      {"https://a", false},
      {"http://ab", true},
      {"http://a", false},
      {"mailto:ab", true},
      {"mailto:a", false},
      {"tel:12", true},
      {"tel:1", false},
      {"https://", false},
      {"tel:", false},
      {"", false},
      // Any character may follow the first word character.
      {"https://a.", true},
      {"https://keymoor.example/vault?x=1#y", true},
      {"mailto:someone@keymoor.example", true},
      {"tel:4930123", true},
      // The scheme is case-sensitive and only the four prefixes exist.
      {"HTTPS://keymoor.example", false},
      {"Https://keymoor.example", false},
      {"MAILTO:someone@example.test", false},
      {"Tel:4930123", false},
      {"file:///etc/passwd", false},
      {"file://server/share/x.exe", false},
      {"ftp://example.test/", false},
      {"javascript:alert(1)", false},
      {"C:\\Windows\\System32\\calc.exe", false},
      {"tel:+4930123", false},  // "+" is no word character
      {"httpss://ab", false},
      {"https:/ab", false},
      // "^" holds at the start of the whole text only, however the search is unanchored.
      {" https://ab", false},
      {"x https://ab", false},
      {"file:///x\nhttps://ab", false},
      // "." does not cross a line break, and "\w" is ASCII.
      {"https://a\nb", false},
      {"https://ab\n", true},
      {"https://\xC3\xA9\xC3\xA9", false},
      {"https://a\xC3\xA9", true},
  };
  const OpenScope scope = scope_for(nullptr);
  EXPECT_EQ(scope.pattern_text(), kDefaultOpenPattern);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(refusal(scope, c.path),
              c.admitted ? std::nullopt : std::optional<std::string>(kDefaultOpenRefusal));
  }
}

TEST(OpenScope, BuildsFromTheSetting) {
  struct Case {
    const char* name;
    std::optional<json> setting;  // nullopt: no `open` setting at all
    const char* pattern_text;
    const char* admitted;  // nullptr: nothing is admitted
    const char* refused;
  };
  const Case cases[] = {
      {"absent", std::nullopt, R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)", "https://ab",
       "file:///x"},
      {"null", json(nullptr), R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)", "https://ab",
       "file:///x"},
      {"true", json(true), R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)", "mailto:ab",
       "HTTPS://ab"},
      {"false", json(false), "bridge^", nullptr, "https://keymoor.example/"},
      {"text", json(R"(https://keymoor\.example/.*)"), R"(^(?:https://keymoor\.example/.*)$)",
       "https://keymoor.example/vault", "https://keymoor.example.evil.test/"},
      // The text must match as a whole, every alternative included.
      {"alternatives", json(R"(https://a\.test/.*|mailto:.*)"),
       R"(^(?:https://a\.test/.*|mailto:.*)$)", "mailto:x", "https://evil.test/?mailto:x"},
      {"alternatives end", json(R"(https://a\.test/|mailto:.*)"),
       R"(^(?:https://a\.test/|mailto:.*)$)", "https://a.test/", "https://a.test/evil"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An absent setting and a JSON null arrive differently, as a null pointer and as a pointer to
    // a null value, yet both yield the default pattern.
    const OpenScope scope = scope_for(c.setting ? &*c.setting : nullptr);
    const std::string refusal_text =
        std::string("Scoped command argument at position 0 was found, but failed regex "
                    "validation ") +
        c.pattern_text;
    EXPECT_EQ(scope.pattern_text(), c.pattern_text);
    if (c.admitted) {
      EXPECT_EQ(refusal(scope, c.admitted), std::nullopt);
    }
    EXPECT_EQ(refusal(scope, c.refused), refusal_text);
    EXPECT_EQ(refusal(scope, ""), refusal_text);
  }
  const json nothing(false);
  EXPECT_EQ(refusal(scope_for(&nothing), "https://keymoor.example/"), kNothingRefusal);
}

TEST(OpenScope, RefusesSettingsThatCannotBecomeAScope) {
  struct Case {
    json setting;
    const char* error;
  };
  // Here json(...) around a text makes a JSON string and parses nothing. For `a)(b` the grouped
  // form ^(?:a)(b)$ is a valid expression, so the detail quotes the bare text, where the first
  // parenthesis closes nothing. A trailing backslash escapes the added closing parenthesis, which
  // leaves the group open.
  const Case cases[] = {
      {json("(https://x"), "invalid regex ^(?:(https://x)$: missing ): ^(?:(https://x)$"},
      {json("[z-a]"), "invalid regex ^(?:[z-a])$: invalid character class range: z-a"},
      {json("x**"), "invalid regex ^(?:x**)$: bad repetition operator: **"},
      // Look-around and back-references are outside the engine's dialect.
      {json("(?=https)https://.*"), "invalid regex ^(?:(?=https)https://.*)$: invalid perl "
                                    "operator: (?="},
      {json(R"((a)\1)"), R"(invalid regex ^(?:(a)\1)$: invalid escape sequence: \1)"},
      // Texts that only the grouping would make compile.
      {json("a)(b"), "invalid regex ^(?:a)(b)$: unexpected ): a)(b"},
      {json("https://.*\\"), "invalid regex ^(?:https://.*\\)$: missing ): ^(?:https://.*\\)$"},
      {json(1), "invalid shell plug-in setting `open`: expected true, false or a regular "
                "expression text, but is number"},
      {json::array({"https://.*"}), "invalid shell plug-in setting `open`: expected true, false "
                                    "or a regular expression text, but is array"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting.dump());
    Result<OpenScope> scope = OpenScope::from_setting(&c.setting);
    ASSERT_FALSE(scope);
    EXPECT_EQ(scope.error().message, c.error);
  }
}

TEST(OpenScope, ReadsTheShellEntryOfThePluginSection) {
  using Settings = std::map<std::string, json, std::less<>>;
  struct Case {
    const char* name;
    Settings settings;
    const char* pattern_text;  // nullptr: building fails with `error`
    const char* error;
  };
  const char* const default_pattern = R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)";
  // A shell entry that is missing or null means the default, but one of another type is an error
  // rather than a silent default. The `fs` row has an `open` of its own, which must not count for
  // the shell.
  const Case cases[] = {
      {"empty section", {}, default_pattern, nullptr},
      {"other plug-ins only", {{"fs", json::object({{"open", false}})}}, default_pattern, nullptr},
      {"shell null", {{"shell", json(nullptr)}}, default_pattern, nullptr},
      {"shell without open", {{"shell", json::object()}}, default_pattern, nullptr},
      {"open false", {{"shell", json::object({{"open", false}})}}, "bridge^", nullptr},
      {"open text", {{"shell", json::object({{"open", "mailto:.+"}})}}, "^(?:mailto:.+)$",
       nullptr},
      {"open faulty", {{"shell", json::object({{"open", "("}})}}, nullptr,
       "invalid regex ^(?:()$: missing ): ^(?:()$"},
      {"shell not an object", {{"shell", json(true)}}, nullptr,
       "invalid shell plug-in settings: expected an object, but is boolean"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result<OpenScope> scope = OpenScope::from_plugin_settings(c.settings);
    // A null pattern_text marks the rows that must fail, so each row fills just one of the two
    // texts.
    if (c.pattern_text) {
      ASSERT_TRUE(scope) << scope.error().message;
      EXPECT_EQ(scope->pattern_text(), c.pattern_text);
    } else {
      ASSERT_FALSE(scope);
      EXPECT_EQ(scope.error().message, c.error);
    }
  }
}

// A backtracking engine recurses once per character (and libstdc++'s std::regex overflows its
// stack on a few hundred kilobytes) or takes exponential time on nested repetition; these
// paths would crash or stall it. The scope must answer them like any other path.
TEST(OpenScope, AnswersPathsOfMegabytesWithoutCrashingOrStalling) {
  const std::size_t size = 4u << 20;
  const std::string run(size, 'a');
  // A run of `a` can be split among the nested repetitions in exponentially many ways, and with no
  // `b` at the end a backtracking search would try them all before it refuses.
  const json nested_repetition("(a+)+b");
  const json any_text(".*");
  struct Case {
    const char* name;
    const json* setting;
    std::string path;
    bool admitted;
  };
  const Case cases[] = {
      {"default, admitted", nullptr, "https://" + run, true},
      {"default, admitted after the word run", nullptr, "https://a/" + run, true},
      {"default, refused", nullptr, run, false},
      {"default, refused scheme", nullptr, "file:///" + run, false},
      {"default, refused at a late line break", nullptr, "https://a\n" + run, false},
      {"nested repetition, refused", &nested_repetition, run, false},
      {"nested repetition, admitted", &nested_repetition, run + "b", true},
      {"whole text", &any_text, run, true},
      {"whole text, line break at the end", &any_text, run + "\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const OpenScope scope = scope_for(c.setting);
    // Only the verdict is compared; a failing row then prints two booleans and its name, not a
    // path of megabytes.
    EXPECT_EQ(scope.check(c.path).has_value(), c.admitted);
  }
}

// No grouping or anchoring is added at this level: `b` is found inside `abc`, so a whole-text
// match has to come from the pattern. `a$` fails on `a\n` because $ holds at the very end only,
// not before a final line break.
TEST(Regex, SearchesUnanchoredAndCaseSensitively) {
  struct Case {
    const char* pattern;
    const char* text;
    bool found;
  };
  const Case cases[] = {
      {"b", "abc", true},   {"B", "abc", false},   {"^b", "abc", false},   {"c$", "abc", true},
      {"a$", "a\n", false}, {"^b", "a\nb", false}, {"a.b", "a\nb", false}, {"a.b", "a\rb", true},
      {"\\w", "\xC3\xA9", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " in " + c.text);
    Result<Regex> regex = Regex::compile(c.pattern);
    ASSERT_TRUE(regex) << regex.error().message;
    EXPECT_EQ(regex->search(c.text), c.found);
    EXPECT_EQ(regex->pattern(), c.pattern);
  }
}

}  // namespace
}  // namespace keymoor::plugins

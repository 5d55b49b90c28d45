#include "bridge/scripts/page_scripts.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/scripts/script_template.h"
#include "plugins/event/event_plugin.h"
#include "plugins/path/path_plugin.h"
#include "plugins/shell/shell_plugin.h"
#include "plugins/window/window_plugin.h"

namespace keymoor::bridge {
namespace {

using plugins::event_page_script;
using plugins::path_page_script;
using plugins::shell_page_script;
using plugins::window_page_script;

// Full of punctuation, but without a quote or a backslash. template_text() therefore leaves these
// characters as they are, and a plain search for the key finds it inside its quoted form.
constexpr std::string_view kKey = "Ab3.-:+=^!/*?&<>()[]";

BootstrapValues windows_values(const std::vector<std::string>& plugin_scripts) {
  BootstrapValues values{.os_name = kWindowsOsName,
                         .protocol_scheme = kPageFacingScheme,
                         .invoke_key = kKey,
                         .window_label = "main",
                         .webview_label = "main",
                         .prototype_freeze = PrototypeFreeze::Off,
                         .plugin_scripts = {}};
  for (const std::string& script : plugin_scripts) values.plugin_scripts.push_back(script);
  return values;
}

std::vector<std::string> plugin_scripts() {
  return {shell_page_script(), path_page_script(), event_page_script(), window_page_script()};
}

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

TEST(ScriptTemplate, ValuesAreJsonParseFormsWithBackslashesAndSingleQuotesEscaped) {
  struct Row {
    std::string_view text;
    std::string_view expected;
  };
  // Text is quoted twice: first as a JSON string, then for a single-quoted JavaScript literal. For
  // a\b the JSON step gives "a\\b" and the second step doubles both backslashes, so one becomes
  // four. A single quote is escaped by the second step alone. The byte 0xFF is not valid UTF-8 and
  // turns into U+FFFD.
  const Row rows[] = {
      {"main", R"(JSON.parse('"main"'))"},
      {"", R"(JSON.parse('""'))"},
      {"it's", R"(JSON.parse('"it\'s"'))"},
      {R"(a\b)", R"(JSON.parse('"a\\\\b"'))"},
      {R"(say "hi")", R"(JSON.parse('"say \\"hi\\""'))"},
      {"line\nbreak", R"(JSON.parse('"line\\nbreak"'))"},
      {"\\", R"(JSON.parse('"\\\\"'))"},
      {"bad \xff byte", "JSON.parse('\"bad \xef\xbf\xbd byte\"')"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(template_text(row.text), row.expected);
  }
  // template_value() takes text that is JSON already, so the first step is left out: the double
  // quotes stay bare and the single quote alone is escaped.
  EXPECT_EQ(template_value(R"({"pattern":"it's"})"), R"(JSON.parse('{"pattern":"it\'s"}'))");
}

TEST(ScriptTemplate, ReplacesNamedMarkersOnceAndLeavesOthers) {
  // The text for a is itself the marker for b, so a second pass over the output would wrongly turn
  // it into 2.
  const std::array fills{TemplateFill{"a", "__TEMPLATE_b__"}, TemplateFill{"b", "2"}};
  struct Row {
    std::string_view source;
    std::string_view expected;
  };
  // In the fourth row the first prefix has no name after it, so it is kept and the scan still
  // finds the marker for b that follows at once. A name must match in full: b_x is not b, and a
  // marker without its closing underscores is plain text.
  const Row rows[] = {
      {"x = __TEMPLATE_a__;", "x = __TEMPLATE_b__;"},  // inserted text is not searched again
      {"__TEMPLATE_b____TEMPLATE_b__", "22"},
      {"[__TEMPLATE_b__, __TEMPLATE_c__]", "[2, __TEMPLATE_c__]"},
      {"__TEMPLATE___TEMPLATE_b__", "__TEMPLATE_2"},
      {"__TEMPLATE_b_x__ __TEMPLATE_b", "__TEMPLATE_b_x__ __TEMPLATE_b"},
      {"", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.source);
    EXPECT_EQ(render_template(row.source, fills), row.expected);
  }
}

TEST(Bootstrap, ScriptsInOrderWithPluginScriptsWrappedAndEmptyOnesSkipped) {
  const std::vector<std::string> plugins = {"/* shell */", "", "/* path */", "/* event */"};
  const std::vector<std::string> scripts = bridge_bootstrap(windows_values(plugins));
  // Four core scripts plus the three plugin scripts that are not empty. The check must stop the
  // test on failure, since the lines below index up to 6.
  ASSERT_EQ(scripts.size(), 7u);
  EXPECT_TRUE(contains(scripts[0], "'isBridge'"));
  EXPECT_TRUE(contains(scripts[1], "'postMessage'"));
  EXPECT_TRUE(contains(scripts[2], "'metadata'"));
  EXPECT_EQ(scripts[4], "(function () { /* shell */ })();");
  EXPECT_EQ(scripts[5], "(function () { /* path */ })();");
  EXPECT_EQ(scripts[6], "(function () { /* event */ })();");

  // The core bundle is one function expression whose parts run in a fixed order.
  const std::string& bundle = scripts[3];
  EXPECT_TRUE(bundle.starts_with("(function () {\n"));
  EXPECT_TRUE(bundle.ends_with("})();\n"));
  const std::array parts{"'__BRIDGE_PATTERN__'", "'ipc'", "'convertFileSrc'", "'invoke'",
                         "'__internal_unstable_listeners_function_id__'"};
  std::size_t previous = 0;
  for (std::string_view part : parts) {
    SCOPED_TRACE(part);
    const std::size_t at = bundle.find(part);
    // Stops here when a part is missing, since npos would otherwise become the position that the
    // next part is compared with.
    ASSERT_NE(at, std::string::npos);
    EXPECT_GT(at, previous);
    previous = at;
  }
}

TEST(Bootstrap, PrototypeFreezeComesFirstInTheBundleOnlyWhenAskedFor) {
  BootstrapValues values = windows_values({});
  EXPECT_FALSE(contains(bridge_bootstrap(values)[3], "Object.freeze(Object.prototype)"));
  values.prototype_freeze = PrototypeFreeze::On;
  // The freeze is the first statement inside the function, so the other parts of the bundle run
  // with Object.prototype already frozen.
  EXPECT_TRUE(bridge_bootstrap(values)[3].starts_with(
      "(function () {\nObject.freeze(Object.prototype);\n"));
}

TEST(Bootstrap, InvokeKeyAppearsOnlyInTheSender) {
  // Uses the real plugin scripts, so the search for the key covers their text as well as the core
  // scripts.
  const std::vector<std::string> scripts = bridge_bootstrap(windows_values(plugin_scripts()));
  const std::string key_form = template_text(kKey);
  for (std::size_t i = 0; i < scripts.size(); ++i) {
    SCOPED_TRACE(i);
    const std::size_t first = scripts[i].find(kKey);
    if (i == 1) {
      EXPECT_TRUE(contains(scripts[i], "const invokeKey = " + key_form + ";"));
      // Searching again from one past the first hit proves that the key occurs once in this
      // script.
      EXPECT_EQ(scripts[i].find(kKey, first + 1), std::string::npos);
    } else {
      EXPECT_EQ(first, std::string::npos);
    }
  }
}

TEST(Bootstrap, ValuesGoInAsJsonParseForms) {
  BootstrapValues values = windows_values({});
  values.window_label = R"(o'k\"w)";
  values.webview_label = "wv";
  const std::vector<std::string> scripts = bridge_bootstrap(values);
  // The label holds a backslash followed by a double quote. JSON writes them as three backslashes
  // and a quote, and the literal doubles those to six.
  EXPECT_TRUE(contains(scripts[2], R"(currentWindow: { label: JSON.parse('"o\'k\\\\\\"w"') })"));
  EXPECT_TRUE(contains(scripts[2], R"(currentWebview: { label: JSON.parse('"wv"') })"));
  EXPECT_TRUE(contains(scripts[3], R"(deepFreeze(JSON.parse('{"pattern":"brownfield"}')))"));

  struct Row {
    std::string_view os_name;
  };
  for (const Row row : {Row{kWindowsOsName}, Row{kLinuxOsName}}) {
    SCOPED_TRACE(row.os_name);
    values.os_name = row.os_name;
    const std::string bundle = bridge_bootstrap(values)[3];
    EXPECT_TRUE(contains(bundle, "const osName = " + template_text(row.os_name) + ";"));
    // The scheme stays http for both systems because the loop changes os_name and leaves
    // protocol_scheme as windows_values() set it.
    EXPECT_TRUE(contains(bundle, R"(const protocolScheme = JSON.parse('"http"');)"));
  }
}

TEST(PluginScripts, PathScriptCarriesTheWindowsSeparatorAndDelimiter) {
  EXPECT_TRUE(contains(path_page_script(),
                       R"(value: { sep: JSON.parse('"\\\\"'), delimiter: JSON.parse('";"') })"));
}

TEST(PluginScripts, NoRenderedScriptKeepsATemplateMarker) {
  std::vector<std::string> all = plugin_scripts();
  // The values only view the plug-in scripts, which must outlive them.
  const std::vector<std::string> plugins = plugin_scripts();
  for (const auto freeze : {PrototypeFreeze::Off, PrototypeFreeze::On}) {
    BootstrapValues values = windows_values(plugins);
    values.prototype_freeze = freeze;
    for (std::string& script : bridge_bootstrap(values)) all.push_back(std::move(script));
  }
  for (const std::string& script : all) {
    SCOPED_TRACE(script.substr(0, 120));
    EXPECT_FALSE(contains(script, "__TEMPLATE_"));
  }
}

}  // namespace
}  // namespace keymoor::bridge

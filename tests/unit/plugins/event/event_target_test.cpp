/*
 * Covers event targets in both their roles: as JSON that is read, refused and written back, and as
 * the rule for which listener an emission reaches. A target is a kind with a label; Any and App
 * carry none and keep it empty. Matching is checked through target_matches and through the filters
 * built for an emission, a window event or a drag event, each of which answers yes or no for one
 * listener.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "plugins/event/event_target.h"

namespace keymoor::plugins {
namespace {

using Kind = EventTargetKind;

// Each kind once. The matching table builds its full sets from this array as kKinds to kKinds + 6,
// so a further kind means changing that 6 as well.
constexpr Kind kKinds[] = {Kind::Any,    Kind::AnyLabel, Kind::App,
                           Kind::Window, Kind::Webview,  Kind::WebviewWindow};

// Drops the label for kinds that carry none, which is the form the parser yields:
// target(Kind::App, "main") is {App, ""}.
EventTarget target(Kind kind, std::string label) {
  return {kind, has_label(kind) ? std::move(label) : std::string()};
}

TEST(EventTarget, ReadsEveryVariantAndIgnoresOtherMembers) {
  struct Row {
    const char* json;
    EventTarget expected;
  };
  // A label given with Any is dropped, not refused. An empty label is a valid value and not the
  // same as a missing one, and the order of the members does not matter.
  const Row rows[] = {
      {R"({"kind":"Any"})", {Kind::Any, ""}},
      {R"({"kind":"Any","label":"main"})", {Kind::Any, ""}},
      {R"({"kind":"App","extra":1})", {Kind::App, ""}},
      {R"({"kind":"AnyLabel","label":"main"})", {Kind::AnyLabel, "main"}},
      {R"({"kind":"Window","label":"main"})", {Kind::Window, "main"}},
      {R"({"kind":"Webview","label":""})", {Kind::Webview, ""}},
      {R"({"label":"x y","kind":"WebviewWindow"})", {Kind::WebviewWindow, "x y"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.json);
    auto parsed = event_target_from_json(nlohmann::json::parse(row.json));
    // The test must stop on a failure, since the value is read next; the parser's error is printed
    // as the reason.
    ASSERT_TRUE(parsed.has_value()) << parsed.error();
    EXPECT_EQ(*parsed, row.expected);
  }
}

TEST(EventTarget, RefusesMalformedTargetsWithADescription) {
  struct Row {
    const char* json;
    const char* description;
  };
  // The checks go from the outside in: the value must be an object, then `kind` must be present, a
  // string and a known name, and only then is `label` looked at. Kind names are case-sensitive, so
  // `any` is unknown, and a null label counts as the wrong type rather than as missing.
  const Row rows[] = {
      {R"("Any")", "type must be object, but is string"},
      {"null", "type must be object, but is null"},
      {"[]", "type must be object, but is array"},
      {"{}", "missing field `kind`"},
      {R"({"kind":1})", "`kind`: type must be string, but is number"},
      {R"({"kind":"any"})",
       "unknown variant `any`, expected one of `Any`, `AnyLabel`, `App`, `Window`, `Webview`, "
       "`WebviewWindow`"},
      {R"({"kind":"Window"})", "missing field `label`"},
      {R"({"kind":"AnyLabel","label":null})", "`label`: type must be string, but is null"},
      {R"({"kind":"Webview","label":7})", "`label`: type must be string, but is number"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.json);
    auto parsed = event_target_from_json(nlohmann::json::parse(row.json));
    ASSERT_FALSE(parsed.has_value());
    EXPECT_EQ(parsed.error(), row.description);
  }
}

TEST(EventTarget, WritesKindThenLabel) {
  struct Row {
    EventTarget target;
    const char* json;
  };
  // Any and App write no label member, while the other kinds write theirs even when it is empty.
  // Leaving an empty one out would make the text unreadable for the parser, which requires it.
  const Row rows[] = {
      {{Kind::Any, ""}, R"({"kind":"Any"})"},
      {{Kind::App, ""}, R"({"kind":"App"})"},
      {{Kind::AnyLabel, "main"}, R"({"kind":"AnyLabel","label":"main"})"},
      {{Kind::Window, "main"}, R"({"kind":"Window","label":"main"})"},
      {{Kind::Webview, "a\"b"}, R"({"kind":"Webview","label":"a\"b"})"},
      {{Kind::WebviewWindow, ""}, R"({"kind":"WebviewWindow","label":""})"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.json);
    // The text is compared, not the JSON value, so the order of the members counts here.
    EXPECT_EQ(event_target_json(row.target).dump(), row.json);
    // Reading the written text must give the same target back, including a label that needs
    // escaping.
    EXPECT_EQ(event_target_from_json(nlohmann::json::parse(row.json)), row.target);
  }
}

// Every emission kind against every listener kind, labels equal and differing. The sets name
// the listener kinds that an emission to label "main" reaches.
TEST(EventTarget, MatchingTable) {
  struct Row {
    Kind emission;
    std::set<Kind> same_label;
    std::set<Kind> other_label;
  };
  // An emission to one labelled kind reaches that kind, AnyLabel and Any; one to AnyLabel reaches
  // all the labelled kinds and Any. As soon as the labels differ, only Any is left. Any and App
  // emissions have no label, so their two columns are equal.
  const Row rows[] = {
      {Kind::Any, {kKinds, kKinds + 6}, {kKinds, kKinds + 6}},
      {Kind::AnyLabel,
       {Kind::Any, Kind::AnyLabel, Kind::Window, Kind::Webview, Kind::WebviewWindow},
       {Kind::Any}},
      {Kind::App, {Kind::Any, Kind::App}, {Kind::Any, Kind::App}},
      {Kind::Window, {Kind::Any, Kind::AnyLabel, Kind::Window}, {Kind::Any}},
      {Kind::Webview, {Kind::Any, Kind::AnyLabel, Kind::Webview}, {Kind::Any}},
      {Kind::WebviewWindow, {Kind::Any, Kind::AnyLabel, Kind::WebviewWindow}, {Kind::Any}},
  };
  for (const Row& row : rows) {
    const EventTarget emission = target(row.emission, "main");
    for (Kind listener_kind : kKinds) {
      // "Main" and "main " have to count as other labels: neither case nor a trailing space is
      // forgiven.
      for (const char* label : {"main", "other", "Main", "main "}) {
        const bool same = std::string(label) == "main";
        // For Any and App listeners the label is dropped here, so `same` merely picks a column.
        // The result is the same either way, as both columns agree on these two kinds in every
        // row.
        const EventTarget listener = target(listener_kind, label);
        SCOPED_TRACE(std::string(event_target_kind_name(row.emission)) + " to main reaching " +
                     std::string(event_target_kind_name(listener_kind)) + " of " + label);
        const auto& expected = same ? row.same_label : row.other_label;
        EXPECT_EQ(target_matches(emission, listener), expected.contains(listener_kind));
        // The filter is the same rule with the emission bound first, so it must give the same
        // answer as the direct call.
        EXPECT_EQ(emission_filter(emission)(listener), expected.contains(listener_kind));
      }
    }
  }
}

// The shell's window events reach Window and WebviewWindow listeners of the window, the drag
// events also those of its web view; neither reaches AnyLabel, App or other labels. (Kind Any
// is admitted by the registry before any filter runs.)
TEST(EventTarget, WindowAndDragEventFilters) {
  struct Row {
    Kind listener;
    const char* label;
    bool window_event;
    bool drag_event;
  };
  // Webview "main" is the one row where the two filters part: a drag reaches it and a window event
  // does not.
  const Row rows[] = {
      {Kind::AnyLabel, "main", false, false},     {Kind::App, "", false, false},
      {Kind::Window, "main", true, true},         {Kind::Window, "other", false, false},
      {Kind::Webview, "main", false, true},       {Kind::Webview, "other", false, false},
      {Kind::WebviewWindow, "main", true, true},  {Kind::WebviewWindow, "other", false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(event_target_kind_name(row.listener)) + " " + row.label);
    const EventTarget listener{row.listener, row.label};
    EXPECT_EQ(window_event_filter("main")(listener), row.window_event);
    EXPECT_EQ(drag_event_filter("main")(listener), row.drag_event);
  }
}

}  // namespace
}  // namespace keymoor::plugins

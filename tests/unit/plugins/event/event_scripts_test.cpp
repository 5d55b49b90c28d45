/*
 * Pins the JavaScript text that the shell evaluates in a page: one script that delivers an event
 * to listeners and one that records a listener in the page's registry. Event names go through
 * EventName::parse and its value is taken directly, so a name used here has to be one that parse
 * accepts, the empty name included. Payloads are JSON already and are inserted as they stand,
 * while a target's label is free text that must be encoded on the way in.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugins/event/event_scripts.h"

namespace keymoor::plugins {
namespace {

TEST(EventScripts, DeliveryScriptCarriesEventPayloadAndIdsAsWritten) {
  struct Row {
    const char* event;
    const char* payload;
    std::vector<EventId> ids;
    const char* script;
  };
  // The ids keep the order they are given in, {3, 0, 17} as [3,0,17], and an empty list still
  // prints as []. 4294967295 is the largest unsigned 32-bit value and would print as -1 if an id
  // passed through a signed type.
  const Row rows[] = {
      {"bridge://resize", R"({"width":1200,"height":800})", {3, 0, 17},
       "(function () { const fn = window['__internal_unstable_listeners_function_id__']; "
       "fn && fn({event: 'bridge://resize', payload: {\"width\":1200,\"height\":800}}, "
       "[3,0,17]) })()"},
      {"saved", "null", {4294967295u},
       "(function () { const fn = window['__internal_unstable_listeners_function_id__']; "
       "fn && fn({event: 'saved', payload: null}, [4294967295]) })()"},
      {"", R"("it's \"quoted\"")", {},
       "(function () { const fn = window['__internal_unstable_listeners_function_id__']; "
       "fn && fn({event: '', payload: \"it's \\\"quoted\\\"\"}, []) })()"},
      {"\xe4\xba\x8b\xe4\xbb\xb6", "[1,2]", {1},
       "(function () { const fn = window['__internal_unstable_listeners_function_id__']; "
       "fn && fn({event: '\xe4\xba\x8b\xe4\xbb\xb6', payload: [1,2]}, [1]) })()"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.event);
    EXPECT_EQ(delivery_script(EventName::parse(row.event).value(), row.payload, row.ids),
              row.script);
  }
}

TEST(EventScripts, ListenScriptDefinesTheEntryReplaceableInPrototypeLessObjects) {
  // The two container properties are defined only when still undefined, because a property defined
  // without `configurable` cannot be redefined and a second listen would throw. The entry itself
  // is configurable and so can be replaced. Object.create(null) keeps inherited names such as
  // toString from looking like registered events.
  const std::string expected =
      "(function () {\n"
      "  if (window['__internal_unstable_listeners_object_id__'] === undefined) {\n"
      "    Object.defineProperty(window, '__internal_unstable_listeners_object_id__', "
      "{ value: Object.create(null) });\n"
      "  }\n"
      "  const registry = window['__internal_unstable_listeners_object_id__'];\n"
      "  if (registry[\"bridge://focus\"] === undefined) {\n"
      "    Object.defineProperty(registry, \"bridge://focus\", { value: Object.create(null) });\n"
      "  }\n"
      "  Object.defineProperty(registry[\"bridge://focus\"], 42, { value: { target: "
      "{\"kind\":\"WebviewWindow\",\"label\":\"main\"}, handlerId: 4000000000 }, "
      "configurable: true });\n"
      "})()";
  EXPECT_EQ(listen_script(EventName::parse("bridge://focus").value(),
                          {EventTargetKind::WebviewWindow, "main"}, 4000000000u, 42),
            expected);
}

TEST(EventScripts, ListenScriptWritesTheTargetAsJson) {
  // A label is page text: it must arrive as a JSON string, never as script.
  const std::string script = listen_script(EventName::parse("").value(),
                                           {EventTargetKind::AnyLabel, "'); alert(1); ('\n"},
                                           0, 0);
  EXPECT_NE(script.find(R"(registry[""])"), std::string::npos);
  // In this raw string \n is a backslash and an n, whereas the label above holds a real line
  // break: it has to arrive escaped, since a bare one would end the JavaScript string literal
  // early.
  EXPECT_NE(script.find(R"({"kind":"AnyLabel","label":"'); alert(1); ('\n"})"),
            std::string::npos);
}

}  // namespace
}  // namespace keymoor::plugins

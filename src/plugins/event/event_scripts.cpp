#include "plugins/event/event_scripts.h"

#include <nlohmann/json.hpp>

namespace keymoor::plugins {

std::string json_text(const nlohmann::ordered_json& value) {
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string listen_script(const EventName& event, const EventTarget& target,
                          std::uint32_t handler, EventId id) {
  const std::string registry = "window['" + std::string(kPageListenerRegistry) + "']";
  const std::string name = json_text(event.text());
  std::string script = "(function () {\n";
  // Defined only when missing: these properties are not configurable, so defining one again with a
  // new object would throw.
  script += "  if (" + registry + " === undefined) {\n";
  script += "    Object.defineProperty(window, '" + std::string(kPageListenerRegistry) +
            "', { value: Object.create(null) });\n";
  script += "  }\n";
  script += "  const registry = " + registry + ";\n";
  script += "  if (registry[" + name + "] === undefined) {\n";
  script += "    Object.defineProperty(registry, " + name + ", { value: Object.create(null) });\n";
  script += "  }\n";
  // Configurable, unlike the levels above, so that a single listener can be deleted later.
  script += "  Object.defineProperty(registry[" + name + "], " + std::to_string(id) +
            ", { value: { target: " + json_text(event_target_json(target)) +
            ", handlerId: " + std::to_string(handler) + " }, configurable: true });\n";
  script += "})()";
  return script;
}

std::string delivery_script(const EventName& event, std::string_view payload_json,
                            std::span<const EventId> ids) {
  // Ids 3 and 5 give "[3,5]"; none gives "[]".
  std::string list = "[";
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i > 0) list += ',';
    list += std::to_string(ids[i]);
  }
  list += ']';
  std::string script = "(function () { const fn = window['";
  script += kDeliveryFunction;
  // A page without the delivery function skips the call quietly.
  script += "']; fn && fn({event: '";
  script += event.text();
  script += "', payload: ";
  // Inserted as it stands, so the caller must pass complete JSON text.
  script += payload_json;
  script += "}, ";
  script += list;
  script += ") })()";
  return script;
}

}  // namespace keymoor::plugins

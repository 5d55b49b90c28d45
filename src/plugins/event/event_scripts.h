#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "plugins/event/event_id.h"
#include "plugins/event/event_name.h"
#include "plugins/event/event_target.h"

// The scripts the shell evaluates in a page for its event listeners. Their global names are
// shared with the page runtime, which reads the registry and defines the delivery function.
namespace keymoor::plugins {

inline constexpr std::string_view kPageListenerRegistry =
    "__internal_unstable_listeners_object_id__";
inline constexpr std::string_view kDeliveryFunction = "__internal_unstable_listeners_function_id__";

// `value` as compact JSON text for a script; invalid UTF-8 inside strings becomes U+FFFD.
std::string json_text(const nlohmann::ordered_json& value);

// Records listener `id` in the page's listener registry: the registry and the event's object
// are created without prototype when missing (so no event name can reach Object.prototype),
// and the entry {target, handlerId} is defined replaceable.
std::string listen_script(const EventName& event, const EventTarget& target,
                          std::uint32_t handler, EventId id);

// Calls the page's delivery function with {event, payload} and the ids of the listeners to
// run. `payload_json` is JSON text and goes into the script as it stands.
std::string delivery_script(const EventName& event, std::string_view payload_json,
                            std::span<const EventId> ids);

}  // namespace keymoor::plugins

/*
 * Assembles the event plug-in: its name, its page script, and an initialiser that creates the
 * event system, registers the commands on it and hands it to the application.
 */
#include "plugins/event/event_plugin.h"

#include <memory>
#include <string_view>
#include <utility>

#include "app/application.h"
#include "bridge/bridge.h"
#include "plugins/event/event_commands.h"
#include "plugins/event/event_system.h"

namespace keymoor::embedded {
extern const std::string_view page_event_plugin_js;
}  // namespace keymoor::embedded

namespace keymoor::plugins {

std::string event_page_script() { return std::string(embedded::page_event_plugin_js); }

app::Plugin event_plugin() {
  return {.name = "event",
          .page_script = event_page_script(),
          .initialize = [](app::Application& application) -> Status {
            auto events = std::make_unique<EventSystem>(application);
            bridge::Bridge& bridge = *application.bridge();
            register_event_commands(bridge.commands(), bridge.workers(), *events);
            // The commands already hold a reference to the event system; moving the unique_ptr
            // leaves the object at its address, so that reference stays good.
            application.attach_events(std::move(events));
            return {};
          }};
}

}  // namespace keymoor::plugins

#include "plugins/resources/resources_plugin.h"

#include "bridge/bridge.h"
#include "bridge/dispatch/arguments.h"
#include "plugins/application_work.h"

namespace keymoor::plugins {

app::Plugin resources_plugin() {
  return {
      .name = "resources",
      .page_script = {},
      .initialize = [](app::Application& application) -> Status {
        application.bridge()->commands().add(
            "plugin:resources|close",
            sync_command(
                application,
                [&application](bridge::Invocation& invocation) -> Result<nlohmann::ordered_json> {
                  auto rid = bridge::required_argument<app::ResourceId>(invocation, "rid");
                  if (!rid) return std::unexpected(rid.error());
                  auto table = calling_resources(application, invocation);
                  if (!table) return std::unexpected(table.error());
                  if (Status closed = (*table)->close(*rid); !closed) {
                    return std::unexpected(closed.error());
                  }
                  return nullptr;
                }));
        return {};
      }};
}

}  // namespace keymoor::plugins

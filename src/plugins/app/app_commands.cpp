#include "plugins/app/app_commands.h"

#include <functional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "app/application.h"
#include "bridge/bridge.h"
#include "bridge/dispatch/argument_release.h"
#include "bridge/dispatch/async_command.h"
#include "plugins/app/bundle_type.h"

namespace keymoor::plugins {

namespace {

using Answer = std::function<nlohmann::ordered_json(const app::Application&)>;

// The arguments go as a synchronous command's do: a large tree on the bridge's worker pool.
// The commands need nothing else of the bridge, so they may be set up before it starts.
bridge::CommandHandler app_command(const app::Application& running, Answer answer) {
  return {bridge::Execution::Sync,
          [&running, answer = std::move(answer)](bridge::Invocation invocation) {
            invocation.reply(bridge::Reply::ok_json(bridge::ordered_json_text(answer(running))));
            if (bridge::Bridge* started = running.bridge()) {
              bridge::release_arguments(started->workers(), invocation.body);
            }
          }};
}

}  // namespace

void register_app_commands(bridge::CommandRegistry& registry, const app::Application& application) {
  registry.add("plugin:app|version", app_command(application, [](const app::Application& running) {
                 return running.manifest().package.version.to_string();
               }));
  registry.add("plugin:app|name", app_command(application, [](const app::Application& running) {
                 return running.manifest().package.name;
               }));
  registry.add("plugin:app|identifier",
               app_command(application, [](const app::Application& running) {
                 return running.manifest().identifier;
               }));
  registry.add("plugin:app|bridge_version", app_command(application, [](const app::Application&) {
                 return std::string(kBridgeVersion);
               }));
  registry.add("plugin:app|bundle_type", app_command(application, [](const app::Application&) {
                 std::optional<std::string> kind = bundle_type();
                 // Both arms are spelled as JSON so that they share a type: the page gets a string
                 // such as "msi", or null when the marker names no kind.
                 return kind ? nlohmann::ordered_json(*kind) : nlohmann::ordered_json(nullptr);
               }));
}

}  // namespace keymoor::plugins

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

// The arguments go as a synchronous command's do: a large tree on the worker pool.
bridge::CommandHandler app_command(const app::Application& running, Answer answer) {
  return {bridge::Execution::Sync, [&running, &pool = running.bridge()->workers(),
                                    answer = std::move(answer)](bridge::Invocation invocation) {
            invocation.reply(bridge::Reply::ok_json(bridge::ordered_json_text(answer(running))));
            bridge::release_arguments(pool, invocation.body);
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
                 return kind ? nlohmann::ordered_json(*kind) : nlohmann::ordered_json(nullptr);
               }));
}

}  // namespace keymoor::plugins

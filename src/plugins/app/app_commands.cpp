#include "bridge/app_commands.h"

#include <functional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "app/application.h"
#include "bridge/async_command.h"
#include "bridge/bundle_type.h"

namespace keymoor::bridge {

namespace {

using Answer = std::function<nlohmann::ordered_json(const app::Application&)>;

CommandHandler app_command(Answer answer) {
  return {Execution::Sync, [answer = std::move(answer)](Invocation invocation) {
            invocation.reply(Reply::ok_json(ordered_json_text(answer(*invocation.application))));
          }};
}

}  // namespace

void register_app_commands(CommandRegistry& registry) {
  registry.add("plugin:app|version", app_command([](const app::Application& application) {
                 return application.manifest().package.version.to_string();
               }));
  registry.add("plugin:app|name", app_command([](const app::Application& application) {
                 return application.manifest().package.name;
               }));
  registry.add("plugin:app|identifier", app_command([](const app::Application& application) {
                 return application.manifest().identifier;
               }));
  registry.add("plugin:app|bridge_version", app_command([](const app::Application&) {
                 return std::string(kBridgeVersion);
               }));
  registry.add("plugin:app|bundle_type", app_command([](const app::Application&) {
                 std::optional<std::string> kind = bundle_type();
                 return kind ? nlohmann::ordered_json(*kind) : nlohmann::ordered_json(nullptr);
               }));
}

}  // namespace keymoor::bridge

#include "plugins/shell/open_command.h"

#include <utility>

#include "bridge/bridge.h"
#include "bridge/dispatch/arguments.h"
#include "plugins/shell/program_table.h"

namespace keymoor::plugins {

Result<OpenRequest> decode_open_arguments(const bridge::Invocation& invocation) {
  Result<std::string> path = bridge::required_argument<std::string>(invocation, "path");
  if (!path) return std::unexpected(path.error());
  Result<std::optional<std::string>> with =
      bridge::optional_argument<std::string>(invocation, "with");
  if (!with) return std::unexpected(with.error());

  OpenRequest request{.path = std::move(*path), .program = std::nullopt};
  // Tests the inner optional, since the Result was checked above: an absent `with` leaves the
  // program empty, which later selects the default handler.
  if (*with) {
    std::optional<std::string_view> program = program_for(**with);
    if (!program) {
      return fail(bridge::argument_error("with", invocation.command, "unknown program " + **with));
    }
    request.program = std::string(*program);
  }
  return request;
}

Status open_in_scope(platform::Shell& shell, const OpenScope& scope, app::LaunchLimits& limits,
                     std::string_view webview, const OpenRequest& request) {
  if (Status admitted = scope.check(request.path); !admitted) return admitted;
  // Only a launch that would happen spends the budget.
  if (!limits.take(webview)) return fail(std::string(kTooManyLaunches));
  if (request.program) return shell.open_with(request.path, *request.program);
  return shell.open_default(request.path);
}

void register_shell_commands(bridge::CommandRegistry& registry, bridge::WorkerPool& pool,
                             platform::Shell& shell, app::LaunchLimits& limits,
                             std::shared_ptr<const OpenScope> scope) {
  using bridge::Reply;
  registry.add(
      std::string(kOpenCommand),
      {bridge::Execution::Async,
       [&pool, &shell, &limits, scope = std::move(scope)](bridge::Invocation invocation) {
         Result<OpenRequest> request = decode_open_arguments(invocation);
         if (!request) return invocation.reply(bridge::Reply::fail(request.error().message));
         // Shared so that the reply is still at hand when the pool refuses the task.
         auto reply = std::make_shared<bridge::ReplyPath>(std::move(invocation.reply));
         // The scope search runs on the worker with the launch: a path of megabytes must not
         // hold the dispatching (user-interface) thread.
         Status submitted =
             pool.submit([&shell, &limits, scope, reply, request = std::move(*request),
                          webview = std::move(invocation.webview_label)] {
               Status opened = open_in_scope(shell, *scope, limits, webview, request);
               (*reply)(opened ? bridge::Reply::ok_json("null")
                               : bridge::Reply::fail(opened.error().message));
             });
         if (!submitted) (*reply)(bridge::Reply::fail(submitted.error().message));
       }});
}

Status set_up_shell_plugin(app::Application& application) {
  Result<OpenScope> scope = OpenScope::from_plugin_settings(application.manifest().plugin_settings);
  if (!scope) return std::unexpected(scope.error());
  bridge::Bridge* bridge = application.bridge();
  if (bridge == nullptr) return fail("the shell plug-in needs the page bridge, which is missing");
  register_shell_commands(bridge->commands(), bridge->workers(), application.shell(),
                          application.launch_limits(),
                          std::make_shared<const OpenScope>(std::move(*scope)));
  return {};
}

}  // namespace keymoor::plugins

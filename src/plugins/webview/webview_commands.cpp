#include "bridge/webview_commands.h"

#include <functional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "app/application.h"
#include "bridge/arguments.h"
#include "bridge/async_command.h"
#include "bridge/monitor_json.h"

namespace keymoor::bridge {

namespace {

using nlohmann::ordered_json;

using BoundsAnswer = std::function<ordered_json(const platform::PhysicalRect&)>;

// A command that answers from the bounds of the web view named by the optional `label`.
CommandHandler webview_bounds_command(WorkerPool& pool, BoundsAnswer answer) {
  return {Execution::Async, [&pool, answer = std::move(answer)](Invocation invocation) {
            Result<std::string> label = webview_label_argument(invocation);
            if (!label) return invocation.reply(Reply::fail(label.error().message));
            answer_async(pool, *invocation.application, std::move(invocation.reply),
                         [label = std::move(*label),
                          answer](app::Application& application) -> Result<ordered_json> {
                           platform::Window* window = application.window(label);
                           if (window == nullptr || !window->alive()) {
                             return fail(std::string(kWebviewNotFound));
                           }
                           Result<platform::PhysicalRect> bounds = window->webview_bounds();
                           if (!bounds) return std::unexpected(bounds.error());
                           return answer(*bounds);
                         });
          }};
}

CommandHandler get_all_webviews(WorkerPool& pool) {
  return {Execution::Async, [&pool](Invocation invocation) {
            answer_async(pool, *invocation.application, std::move(invocation.reply),
                         [](app::Application& application) -> Result<ordered_json> {
                           ordered_json references = ordered_json::array();
                           for (const std::string& label : application.window_labels()) {
                             ordered_json reference = ordered_json::object();
                             reference["window_label"] = label;
                             reference["label"] = label;
                             references.push_back(std::move(reference));
                           }
                           return references;
                         });
          }};
}

}  // namespace

void register_webview_commands(CommandRegistry& registry, WorkerPool& pool) {
  registry.add("plugin:webview|webview_position",
               webview_bounds_command(pool, [](const platform::PhysicalRect& bounds) {
                 return position_json(bounds.position);
               }));
  registry.add("plugin:webview|webview_size",
               webview_bounds_command(pool, [](const platform::PhysicalRect& bounds) {
                 return size_json(bounds.size);
               }));
  registry.add("plugin:webview|get_all_webviews", get_all_webviews(pool));
}

}  // namespace keymoor::bridge

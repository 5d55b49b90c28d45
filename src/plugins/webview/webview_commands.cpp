/*
 * Answers page questions about web views: the position or size of one, and the list of all. Each
 * command runs as Async and passes its reply, with a piece of work, to answer_async, which
 * supplies the application the work reads from. Position and size share one handler that fetches
 * the bounds and differ only in the function that picks a part of them. The pool and the
 * application are captured by reference and must outlive the registered commands.
 */
#include "plugins/webview/webview_commands.h"

#include <functional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "bridge/dispatch/arguments.h"
#include "plugins/application_work.h"
#include "plugins/window/monitor_json.h"

namespace keymoor::plugins {

namespace {

using nlohmann::ordered_json;

using BoundsAnswer = std::function<ordered_json(const platform::PhysicalRect&)>;

// A command that answers from the bounds of the web view named by the optional `label`.
bridge::CommandHandler webview_bounds_command(bridge::WorkerPool& pool, app::Application& running,
                                              BoundsAnswer answer) {
  return {bridge::Execution::Async,
          [&pool, &running, answer = std::move(answer)](bridge::Invocation invocation) {
            Result<std::string> label = bridge::webview_label_argument(invocation);
            // A bad label is answered at once, before the reply is moved into the work below;
            // after that move only the work's result can answer the page.
            if (!label) return invocation.reply(bridge::Reply::fail(label.error().message));
            // The label belongs to this call and is moved, but `answer` is copied, because the
            // handler needs it again for the next call.
            answer_async(pool, running, std::move(invocation.reply),
                         [label = std::move(*label),
                          answer](app::Application& application) -> Result<ordered_json> {
                           // The window is looked up inside the work, not when the command
                           // arrives, since it may close in between. A window that is still
                           // registered but no longer alive gives the same not-found text as an
                           // unknown label.
                           platform::Window* window = application.window(label);
                           if (window == nullptr || !window->alive()) {
                             return fail(std::string(bridge::kWebviewNotFound));
                           }
                           Result<platform::PhysicalRect> bounds = window->webview_bounds();
                           if (!bounds) return std::unexpected(bounds.error());
                           return answer(*bounds);
                         });
          }};
}

bridge::CommandHandler get_all_webviews(bridge::WorkerPool& pool, app::Application& running) {
  return {bridge::Execution::Async, [&pool, &running](bridge::Invocation invocation) {
            answer_async(pool, running, std::move(invocation.reply),
                         [](app::Application& application) -> Result<ordered_json> {
                           // Starts as an explicit array, so that no windows give [] and not null.
                           ordered_json references = ordered_json::array();
                           for (const std::string& label : application.window_labels()) {
                             ordered_json reference = ordered_json::object();
                             // A web view goes by its window's label, so both members are equal:
                             // "main" gives {"window_label":"main","label":"main"}.
                             reference["window_label"] = label;
                             reference["label"] = label;
                             references.push_back(std::move(reference));
                           }
                           return references;
                         });
          }};
}

}  // namespace

void register_webview_commands(bridge::CommandRegistry& registry, bridge::WorkerPool& pool,
                               app::Application& application) {
  registry.add("plugin:webview|webview_position",
               webview_bounds_command(pool, application, [](const platform::PhysicalRect& bounds) {
                 return position_json(bounds.position);
               }));
  registry.add("plugin:webview|webview_size",
               webview_bounds_command(pool, application, [](const platform::PhysicalRect& bounds) {
                 return size_json(bounds.size);
               }));
  registry.add("plugin:webview|get_all_webviews", get_all_webviews(pool, application));
}

}  // namespace keymoor::plugins

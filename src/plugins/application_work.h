#pragma once

#include <functional>
#include <utility>

#include <nlohmann/json.hpp>

#include "app/application.h"
#include "app/resource_table.h"
#include "bridge/bridge.h"
#include "bridge/dispatch/argument_release.h"
#include "bridge/dispatch/async_command.h"
#include "bridge/dispatch/command.h"
#include "bridge/dispatch/worker_pool.h"
#include "bridge/json_text.h"
#include "bridge/message.h"
#include "support/error.h"

// How the commands of the plug-ins reach the running application: asynchronous work runs on
// the event loop, where the application's windows live; page-created objects live in the
// calling web view's resource table.
namespace keymoor::plugins {

using ApplicationWork = std::function<Result<nlohmann::ordered_json>(app::Application&)>;

// Within a dispatch. bridge::answer_async with `work` given the application on the loop.
// `pool` and `application` must outlive the call's reply.
inline void answer_async(bridge::WorkerPool& pool, app::Application& application,
                         bridge::ReplyPath reply, ApplicationWork work) {
  bridge::answer_async(pool, application.shell(), std::move(reply),
                       [&application, work = std::move(work)] { return work(application); });
}

// The resource table of the calling web view; "webview not found" when it is gone.
inline Result<std::shared_ptr<app::ResourceTable>> calling_resources(
    const app::Application& application, const bridge::Invocation& invocation) {
  std::shared_ptr<app::ResourceTable> table = application.resources(invocation.webview_label);
  if (!table) return fail("webview not found");
  return table;
}

// What a synchronous command does: its result, or the error text the page gets.
using SyncWork = std::function<Result<nlohmann::ordered_json>(bridge::Invocation&)>;

// A command that answers within the dispatch with the outcome of `work`. Its arguments are
// released after the reply, a large tree on the application's worker pool.
inline bridge::CommandHandler sync_command(app::Application& application, SyncWork work) {
  return {bridge::Execution::Sync, [&pool = application.bridge()->workers(),
                                    work = std::move(work)](bridge::Invocation invocation) {
            Result<nlohmann::ordered_json> outcome = work(invocation);
            invocation.reply(outcome ? bridge::Reply::ok_json(bridge::ordered_json_text(*outcome))
                                     : bridge::Reply::fail(outcome.error().message));
            bridge::release_arguments(pool, invocation.body);
          }};
}

}  // namespace keymoor::plugins

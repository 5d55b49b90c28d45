#pragma once

#include <functional>
#include <utility>

#include <nlohmann/json.hpp>

#include "app/application.h"
#include "bridge/dispatch/async_command.h"
#include "bridge/dispatch/worker_pool.h"
#include "bridge/message.h"
#include "support/error.h"

// How the asynchronous commands of the plug-ins reach the running application: their work runs
// on the event loop, where the application's windows live.
namespace keymoor::plugins {

using ApplicationWork = std::function<Result<nlohmann::ordered_json>(app::Application&)>;

// Within a dispatch. bridge::answer_async with `work` given the application on the loop.
// `pool` and `application` must outlive the call's reply.
inline void answer_async(bridge::WorkerPool& pool, app::Application& application,
                         bridge::ReplyPath reply, ApplicationWork work) {
  bridge::answer_async(pool, application.shell(), std::move(reply),
                       [&application, work = std::move(work)] { return work(application); });
}

}  // namespace keymoor::plugins

#pragma once

#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "bridge/dispatch/worker_pool.h"
#include "bridge/message.h"
#include "platform/shell.h"
#include "support/error.h"

// How asynchronous commands reach windows: a worker task posts the command's work to the event
// loop, where windows live, and the work's outcome becomes the invocation's one reply.
namespace keymoor::bridge {

inline constexpr std::string_view kEventLoopEnded = "the event loop has ended";

// Work that runs on the main thread and yields the command's result (written as JSON text in
// its member order) or the error text the page gets.
using LoopWork = std::function<Result<nlohmann::ordered_json>()>;

// `value` as compact JSON text; invalid UTF-8 inside strings becomes U+FFFD.
std::string ordered_json_text(const nlohmann::ordered_json& value);

// Any thread. Posts `work` to the loop and replies with its outcome. Replies exactly once in
// every case: with kEventLoopEnded when the loop has ended before the post, or when it ends
// with the task still queued and drops it unrun.
void answer_on_loop(platform::Shell& shell, ReplyPath reply, LoopWork work);

// Within a dispatch. Hands answer_on_loop to a pool task; when the pool has shut down the
// reply is kWorkerPoolStopped, given at once.
void answer_async(WorkerPool& pool, platform::Shell& shell, ReplyPath reply, LoopWork work);

}  // namespace keymoor::bridge

#pragma once

#include <cstddef>
#include <variant>

#include <nlohmann/json.hpp>

#include "bridge/dispatch/worker_pool.h"
#include "bridge/message.h"

// Where a synchronous command's arguments go once it has answered.
namespace keymoor::bridge {

// Arguments holding more values than this are released on the worker pool. Releasing an image's
// million pixel values takes milliseconds, which the main thread spends better on the next
// request; a small tree goes quicker in place than it could be handed over.
inline constexpr std::size_t kValuesReleasedOnPool = 16 * 1024;

// True when `value` holds more than `limit` values in all, itself not counted. Looks at no more
// than about `limit` of them.
bool holds_more_values_than(const nlohmann::json& value, std::size_t limit);

// Leaves `body` released: a JSON tree larger than kValuesReleasedOnPool moves to a task on
// `pool`, anything else goes here. Once the pool has shut down, a large tree goes here too.
void release_arguments(WorkerPool& pool, std::variant<nlohmann::json, Bytes>& body);

}  // namespace keymoor::bridge

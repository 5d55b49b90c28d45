#pragma once

#include <cstddef>
#include <functional>

#include "support/error.h"

namespace keymoor::platform {

// Runs `work` on a new thread whose stack has `stack_bytes` bytes and waits for it to end.
// Fails, without running `work`, when the thread cannot be started.
Status run_on_thread_with_stack(std::size_t stack_bytes, std::function<void()> work);

}  // namespace keymoor::platform

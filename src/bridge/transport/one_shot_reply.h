#pragma once

#include <atomic>
#include <memory>
#include <utility>

#include "bridge/message.h"

namespace keymoor::bridge {

// A reply path that lets only its first reply through. Each invocation must be answered
// exactly once; a command that answered twice would otherwise complete a platform request
// twice or run a page callback that no longer exists, so the second reply is dropped here.
inline ReplyPath one_shot(ReplyPath path) {
  auto answered = std::make_shared<std::atomic<bool>>(false);
  return [answered = std::move(answered), path = std::move(path)](Reply reply) {
    if (answered->exchange(true)) return;
    path(std::move(reply));
  };
}

}  // namespace keymoor::bridge

#include "bridge/dispatch/async_command.h"

#include <atomic>
#include <memory>
#include <utility>

#include "bridge/json_text.h"

namespace keymoor::bridge {

namespace {

// The reply of one invocation while its loop task is on its way. The loop drops queued tasks
// unrun when it ends, and a dropped task is only destroyed; answering from the destructor
// keeps such an invocation from waiting forever.
class PendingReply {
 public:
  explicit PendingReply(ReplyPath path) : path_(std::move(path)) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;
  ~PendingReply() { answer(Reply::fail(std::string(kEventLoopEnded))); }

  void answer(Reply reply) {
    if (answered_.exchange(true)) return;
    path_(std::move(reply));
  }

 private:
  ReplyPath path_;
  std::atomic<bool> answered_{false};
};

}  // namespace

std::string ordered_json_text(const nlohmann::ordered_json& value) {
  if (const auto* text = value.get_ptr<const nlohmann::ordered_json::string_t*>()) {
    return json_string(*text);
  }
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void answer_on_loop(platform::Shell& shell, ReplyPath reply, LoopWork work) {
  auto pending = std::make_shared<PendingReply>(std::move(reply));
  const bool posted = shell.post([pending, work = std::move(work)] {
    Result<nlohmann::ordered_json> outcome = work();
    if (outcome) {
      pending->answer(Reply::ok_json(ordered_json_text(*outcome)));
    } else {
      pending->answer(Reply::fail(outcome.error().message));
    }
  });
  // The refused task is already destroyed, but `pending` still holds the reply: answer here
  // rather than from whichever thread drops the last reference.
  if (!posted) pending->answer(Reply::fail(std::string(kEventLoopEnded)));
}

void answer_async(WorkerPool& pool, platform::Shell& shell, ReplyPath reply, LoopWork work) {
  // The reply path is shared so that it is still at hand when the pool refuses the task.
  auto shared_reply = std::make_shared<ReplyPath>(std::move(reply));
  Status submitted = pool.submit([shared_reply, &shell, work = std::move(work)]() mutable {
    answer_on_loop(shell, std::move(*shared_reply), std::move(work));
  });
  if (!submitted) (*shared_reply)(Reply::fail(submitted.error().message));
}

}  // namespace keymoor::bridge

#include "plugins/event/event_commands.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "bridge/dispatch/arguments.h"
#include "plugins/application_work.h"

namespace keymoor::plugins {

namespace {

using nlohmann::ordered_json;

// Two kinds of failure leave here: the error of required_argument passes through unchanged, while
// a name that breaks the rule is wrapped by argument_error, so that the message carries the
// argument and the command.
Result<EventName> event_name_argument(const bridge::Invocation& invocation) {
  Result<std::string> text = bridge::required_argument<std::string>(invocation, "event");
  if (!text) return std::unexpected(text.error());
  Result<EventName> name = EventName::parse(std::move(*text));
  if (!name) return fail(bridge::argument_error("event", invocation.command, name.error().message));
  return name;
}

Result<EventTarget> event_target_argument(const bridge::Invocation& invocation) {
  Result<const nlohmann::json*> value = bridge::required_value(invocation, "target");
  if (!value) return std::unexpected(value.error());
  auto target = event_target_from_json(**value);
  if (!target) return fail(bridge::argument_error("target", invocation.command, target.error()));
  return std::move(*target);
}

// The optional `payload` as JSON text: "null" when absent.
Result<std::string> payload_argument(const bridge::Invocation& invocation) {
  Result<const nlohmann::json*> value =
      bridge::find_argument(invocation.command, invocation.body, "payload");
  if (!value) return std::unexpected(value.error());
  // A null pointer means that the key is absent. A payload given as JSON null ends up as the same
  // text through dump below.
  if (*value == nullptr) return std::string("null");
  // Compact output, with ill-formed UTF-8 replaced by U+FFFD; the default error handler would
  // throw instead.
  return (*value)->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Runs `work` as a pool task and answers null after it; when the pool has shut down the
// reply is its refusal, given at once.
void answer_null_on_pool(bridge::WorkerPool& pool, bridge::ReplyPath reply,
                         std::function<void()> work) {
  // Both the task and the refusal below need the reply, and moving it into the task would leave
  // nothing to refuse with, so the two share it.
  auto shared_reply = std::make_shared<bridge::ReplyPath>(std::move(reply));
  Status submitted = pool.submit([shared_reply, work = std::move(work)] {
    // The work comes first: a page that waits for the reply knows that the call has returned by
    // then.
    work();
    (*shared_reply)(bridge::Reply::ok_json("null"));
  });
  if (!submitted) (*shared_reply)(bridge::Reply::fail(submitted.error().message));
}

// Every decoder of a command, applied in argument order; the first failure is the reply.
#define KEYMOOR_ARGUMENT(name, expression) \
  auto name = (expression);                \
  if (!name) return invocation.reply(bridge::Reply::fail(name.error().message))

bridge::CommandHandler listen(bridge::WorkerPool& pool, EventSystem& events) {
  return {bridge::Execution::Async, [&pool, &events](bridge::Invocation invocation) {
            KEYMOOR_ARGUMENT(event, event_name_argument(invocation));
            KEYMOOR_ARGUMENT(target, event_target_argument(invocation));
            KEYMOOR_ARGUMENT(handler,
                             bridge::required_argument<std::uint32_t>(invocation, "handler"));
            answer_async(pool, events.application(), std::move(invocation.reply),
                         [&events, caller = invocation.caller(),
                          event = std::move(*event), target = std::move(*target),
                          handler = *handler](app::Application&) -> Result<ordered_json> {
                           Result<EventId> id = events.listen(caller, event, target, handler);
                           if (!id) return std::unexpected(id.error());
                           return ordered_json(*id);
                         });
          }};
}

bridge::CommandHandler unlisten(bridge::WorkerPool& pool, EventSystem& events) {
  return {bridge::Execution::Async, [&pool, &events](bridge::Invocation invocation) {
            KEYMOOR_ARGUMENT(event, event_name_argument(invocation));
            KEYMOOR_ARGUMENT(id, bridge::required_argument<EventId>(invocation, "eventId"));
            // The reply is null whatever unlisten finds, so a page is not told whether the id
            // named a listener.
            answer_null_on_pool(pool, std::move(invocation.reply),
                                [&events, event = std::move(*event), id = *id] {
                                  events.unlisten(event, id);
                                });
          }};
}

bridge::CommandHandler emit(bridge::WorkerPool& pool, EventSystem& events) {
  return {bridge::Execution::Async, [&pool, &events](bridge::Invocation invocation) {
            KEYMOOR_ARGUMENT(event, event_name_argument(invocation));
            KEYMOOR_ARGUMENT(payload, payload_argument(invocation));
            answer_null_on_pool(
                pool, std::move(invocation.reply),
                [&events, event = std::move(*event), payload = std::move(*payload)] {
                  events.emit(event, payload);
                });
          }};
}

bridge::CommandHandler emit_to(bridge::WorkerPool& pool, EventSystem& events) {
  return {bridge::Execution::Async, [&pool, &events](bridge::Invocation invocation) {
            // The target is decoded before the event, so a call with both of them wrong is
            // answered with the target's error.
            KEYMOOR_ARGUMENT(target, event_target_argument(invocation));
            KEYMOOR_ARGUMENT(event, event_name_argument(invocation));
            KEYMOOR_ARGUMENT(payload, payload_argument(invocation));
            answer_null_on_pool(pool, std::move(invocation.reply),
                                [&events, target = std::move(*target), event = std::move(*event),
                                 payload = std::move(*payload)] {
                                  events.emit_to(target, event, payload);
                                });
          }};
}

#undef KEYMOOR_ARGUMENT

}  // namespace

void register_event_commands(bridge::CommandRegistry& registry, bridge::WorkerPool& pool,
                             EventSystem& events) {
  registry.add("plugin:event|listen", listen(pool, events));
  registry.add("plugin:event|unlisten", unlisten(pool, events));
  registry.add("plugin:event|emit", emit(pool, events));
  registry.add("plugin:event|emit_to", emit_to(pool, events));
}

}  // namespace keymoor::plugins

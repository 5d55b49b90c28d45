#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/message.h"
#include "plugins/event/event_id.h"

// What pages receive, written out as the unit tests compare it.
namespace keymoor::testing {

// An invoke key of the real alphabet, with the characters that look like JSON punctuation.
inline constexpr std::string_view kTestInvokeKey = "Hx0.&[A=7r}Qd#b-9^Zp";

// How the open command refuses a text outside its default scope.
inline const std::string kDefaultOpenRefusal =
    R"(Scoped command argument at position 0 was found, but failed regex validation )"
    R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)";

// "ok <JSON>", "failure <JSON>" or "bytes".
inline std::string describe(const bridge::Reply& reply) {
  if (reply.kind == bridge::Reply::Kind::Json) return "ok " + reply.json;
  if (reply.kind == bridge::Reply::Kind::Failure) return "failure " + reply.failure.dump();
  return "bytes";
}

// The script that hands {event, payload} to the page's delivery function for listeners `ids`.
inline std::string delivery(std::string_view event, std::string_view payload,
                            const std::vector<plugins::EventId>& ids) {
  std::string list = "[";
  for (std::size_t i = 0; i < ids.size(); ++i) list += (i ? "," : "") + std::to_string(ids[i]);
  return "(function () { const fn = window['__internal_unstable_listeners_function_id__']; "
         "fn && fn({event: '" + std::string(event) + "', payload: " + std::string(payload) +
         "}, " + list + "]) })()";
}

}  // namespace keymoor::testing

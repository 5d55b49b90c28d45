#include "bridge/transport/dropped_message_log.h"

#include <ostream>

namespace keymoor::bridge {

DroppedMessageLog::DroppedMessageLog(std::ostream& out)
    : out_(out), limiter_(kDroppedLinesBurst, kDroppedLinesPerSecond) {}

void DroppedMessageLog::write(std::string_view line, Clock::time_point now) {
  if (!limiter_.try_acquire(now)) return;
  flush();
  out_ << line << '\n';
}

void DroppedMessageLog::flush() {
  if (const std::uint64_t held = limiter_.take_refused(); held > 0) {
    out_ << not_shown_line(held) << '\n';
  }
}

std::string not_shown_line(std::uint64_t count) {
  return "bridge: " + std::to_string(count) + " more dropped " +
         (count == 1 ? "message was" : "messages were") + " not shown";
}

}  // namespace keymoor::bridge

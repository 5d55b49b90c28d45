#include "bridge/transport/dropped_message_log.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>

namespace keymoor::bridge {
namespace {

using namespace std::chrono_literals;
using Clock = DroppedMessageLog::Clock;

// Writes `count` lines "<prefix> 1", "<prefix> 2", ... at the time `at`.
void drop(DroppedMessageLog& log, Clock::time_point at, int count, const std::string& prefix) {
  for (int i = 1; i <= count; ++i) log.write(prefix + " " + std::to_string(i), at);
}

TEST(DroppedMessageLog, ABurstThenOneLineASecondWithTheCountOfThoseLeftOut) {
  std::ostringstream out;
  DroppedMessageLog log(out);
  const Clock::time_point start = Clock::time_point{} + 1h;
  drop(log, start, 1000, "a");
  EXPECT_EQ(out.str(), "a 1\na 2\na 3\na 4\na 5\n");
  out.str("");
  drop(log, start + 900ms, 10, "b");  // not a whole second yet
  EXPECT_EQ(out.str(), "");
  drop(log, start + 1s, 10, "c");
  EXPECT_EQ(out.str(), "bridge: 1005 more dropped messages were not shown\nc 1\n");
  out.str("");
  drop(log, start + 2s, 2, "d");
  EXPECT_EQ(out.str(), "bridge: 9 more dropped messages were not shown\nd 1\n");
  out.str("");
  // A quiet spell refills the burst, and a line after no left-out ones comes alone.
  drop(log, start + 1min, 1, "e");
  log.write("f", start + 1min);
  EXPECT_EQ(out.str(), "bridge: 1 more dropped message was not shown\ne 1\nf\n");
}

TEST(DroppedMessageLog, FlushWritesTheCountHeldBackOnlyOnce) {
  std::ostringstream out;
  DroppedMessageLog log(out);
  log.flush();
  EXPECT_EQ(out.str(), "");
  drop(log, Clock::time_point{}, 8, "x");
  out.str("");
  log.flush();
  log.flush();
  EXPECT_EQ(out.str(), "bridge: 3 more dropped messages were not shown\n");
}

TEST(DroppedMessageLog, NotShownLine) {
  EXPECT_EQ(not_shown_line(1), "bridge: 1 more dropped message was not shown");
  EXPECT_EQ(not_shown_line(2), "bridge: 2 more dropped messages were not shown");
  EXPECT_EQ(not_shown_line(18446744073709551615ULL),
            "bridge: 18446744073709551615 more dropped messages were not shown");
}

}  // namespace
}  // namespace keymoor::bridge

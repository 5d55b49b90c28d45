#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "platform/windows/loop/message_loop.h"

namespace keymoor::platform::windows {

// Hears the system say that an IP interface came, went or changed (a cable plugged in, a
// wireless network joined, a VPN connected) and calls `changed` on the main thread, through
// `queue`. Changes that come while a call is still on its way make no call of their own.
class NetworkChangeWatch {
 public:
  // Null when the system cannot tell (the function is missing, or refuses): the network is
  // then simply not watched.
  static std::unique_ptr<NetworkChangeWatch> start(std::shared_ptr<TaskQueue> queue,
                                                   std::function<void()> changed);
  // Main thread. No call of `changed` follows; waits for a notice the system is delivering.
  ~NetworkChangeWatch();
  NetworkChangeWatch(const NetworkChangeWatch&) = delete;
  NetworkChangeWatch& operator=(const NetworkChangeWatch&) = delete;

 private:
  NetworkChangeWatch(std::shared_ptr<TaskQueue> queue, std::function<void()> changed);
  // On a thread of the system's.
  void notice();

  std::shared_ptr<TaskQueue> queue_;
  std::function<void()> changed_;
  void* notification_ = nullptr;  // the system's handle
  std::atomic<bool> call_pending_{false};
  // Expires with this object; posted calls hold it weakly.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace keymoor::platform::windows

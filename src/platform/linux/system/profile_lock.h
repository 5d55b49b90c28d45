#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/shell.h"

namespace keymoor::platform::gtk {

// One program per user profile. Two programs on one data folder would run two of the engine's
// network processes over the same stores, and each would lose the other's writes.
//
// The first program holds a lock on a file in the data folder for as long as it runs, and
// listens on a socket of its own in the session's runtime folder (in the data folder when the
// session has none), named after the data folder so that each profile has its own. A later
// start finds the lock taken, connects and is answered at once; the first then brings its
// window forward. The lock goes with the process, however it ends, so a program that died
// leaves nothing that stops the next start; its socket file is replaced.
class ProfileLock {
 public:
  // Main thread, before any window. On First, `lock` holds the profile (nothing when the
  // lock file cannot be made: the profile then cannot be kept to one program, and is not) and
  // calls `on_later_start` on the main thread for every later start.
  static Result<ProfileClaim> take(std::string_view data_folder,
                                   std::function<void()> on_later_start,
                                   std::unique_ptr<ProfileLock>& lock);
  ~ProfileLock();

  ProfileLock(const ProfileLock&) = delete;
  ProfileLock& operator=(const ProfileLock&) = delete;

 private:
  ProfileLock(int lock_fd, std::function<void()> on_later_start)
      : lock_fd_(lock_fd), on_later_start_(std::move(on_later_start)) {}
  void listen_on(std::string socket_path);
  static int on_connection(int fd, unsigned condition, void* data);

  int lock_fd_ = -1;
  int listen_fd_ = -1;
  unsigned source_ = 0;
  std::string socket_path_;
  std::function<void()> on_later_start_;
};

}  // namespace keymoor::platform::gtk

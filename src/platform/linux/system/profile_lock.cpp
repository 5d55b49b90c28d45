#include "platform/linux/system/profile_lock.h"

#include <fcntl.h>
#include <glib-unix.h>
#include <glib.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/linux/system/os_error.h"

namespace keymoor::platform::gtk {
namespace {

constexpr char lock_file[] = "keymoor.lock";
constexpr char answer[] = "ok\n";
// How long a later start keeps trying: the first may be between taking the lock and listening,
// or busy on its main thread, or ending (and so about to leave the lock free).
constexpr auto hand_over_deadline = std::chrono::seconds(10);
constexpr auto retry_pause = std::chrono::milliseconds(100);
constexpr int answer_wait_ms = 2000;

// The socket of the profile in `data_folder`: one per data folder, in the session's private
// runtime folder, or in the data folder itself (also private) without one.
std::string socket_path_for(std::string_view data_folder) {
  const std::string folder(data_folder);
  const char* runtime = g_getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || !g_path_is_absolute(runtime)) return folder + "/keymoor.socket";
  gchar* digest = g_compute_checksum_for_string(G_CHECKSUM_SHA256, folder.c_str(),
                                                static_cast<gssize>(folder.size()));
  std::string path = std::string(runtime) + "/keymoor-profile-" + std::string(digest, 16) +
                     ".socket";
  g_free(digest);
  return path;
}

bool fill_address(const std::string& path, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// Whether the first program answered this start: it answers as soon as it has the connection.
bool handed_over(const std::string& path) {
  sockaddr_un address;
  if (!fill_address(path, address)) return false;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool answered = false;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
    pollfd waiting{.fd = fd, .events = POLLIN, .revents = 0};
    char got[sizeof answer] = {};
    if (poll(&waiting, 1, answer_wait_ms) == 1) {
      const ssize_t n = recv(fd, got, sizeof got - 1, 0);
      answered = n == static_cast<ssize_t>(sizeof answer - 1) && std::strcmp(got, answer) == 0;
    }
  }
  close(fd);
  return answered;
}

bool same_user(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == geteuid();
}

}  // namespace

Result<ProfileClaim> ProfileLock::take(std::string_view data_folder,
                                       std::function<void()> on_later_start,
                                       std::unique_ptr<ProfileLock>& lock) {
  const std::string lock_path = std::string(data_folder) + "/" + lock_file;
  const int fd = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  // Without the file nothing can be held; this program runs all the same.
  if (fd < 0) return ProfileClaim::First;
  const std::string socket_path = socket_path_for(data_folder);
  const auto deadline = std::chrono::steady_clock::now() + hand_over_deadline;
  while (true) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      lock.reset(new ProfileLock(fd, std::move(on_later_start)));
      lock->listen_on(socket_path);
      return ProfileClaim::First;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) {
      close(fd);
      return ProfileClaim::First;  // a file system without locks: nothing can be held
    }
    if (handed_over(socket_path)) {
      close(fd);
      return ProfileClaim::HandedOver;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      close(fd);
      return fail("another Keymoor runs on this profile (" + std::string(data_folder) +
                  ") and does not answer");
    }
    std::this_thread::sleep_for(retry_pause);
  }
}

// With the lock held, no other program of the profile can own a socket at that path, so one
// found there is a dead program's. A socket that cannot be made leaves later starts waiting
// for an answer that never comes: they say so and end.
void ProfileLock::listen_on(std::string socket_path) {
  sockaddr_un address;
  if (!fill_address(socket_path, address)) return;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return;
  (void)unlink(socket_path.c_str());  // absent in the usual case
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      chmod(socket_path.c_str(), 0600) != 0 || listen(fd, 8) != 0) {
    close(fd);
    return;
  }
  listen_fd_ = fd;
  socket_path_ = std::move(socket_path);
  source_ = g_unix_fd_add(fd, G_IO_IN, reinterpret_cast<GUnixFDSourceFunc>(&on_connection), this);
}

int ProfileLock::on_connection(int fd, unsigned, void* data) {
  auto* self = static_cast<ProfileLock*>(data);
  bool later_start = false;
  while (true) {
    const int client = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (client < 0) break;
    if (same_user(client)) {
      // One short answer into an empty socket buffer: it cannot block.
      (void)send(client, answer, sizeof answer - 1, MSG_NOSIGNAL);
      later_start = true;
    }
    close(client);
  }
  if (later_start && self->on_later_start_) self->on_later_start_();
  return G_SOURCE_CONTINUE;
}

ProfileLock::~ProfileLock() {
  if (source_ != 0) g_source_remove(source_);
  if (listen_fd_ >= 0) {
    close(listen_fd_);
    (void)unlink(socket_path_.c_str());
  }
  close(lock_fd_);  // frees the lock
}

}  // namespace keymoor::platform::gtk

#include "platform/linux/web_view/navigation_channel.h"

#include <glib-unix.h>
#include <glib.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <ctime>
#include <utility>

#include "platform/linux/system/os_error.h"
#include "platform/linux/web_view/web_extension/navigation_wire.h"

namespace keymoor::platform::gtk {

struct NavigationChannel::Connection {
  NavigationChannel* channel = nullptr;
  int fd = -1;
  unsigned source = 0;
  std::uint64_t order = 0;  // of acceptance: the oldest unproven connection goes first
  bool authenticated = false;
  // Until the token is shown, no frame may be longer than the token.
  FrameReader reader;
};

namespace {

constexpr std::string_view folder_prefix = "keymoor-navigation-";
constexpr std::string_view folder_pattern = "keymoor-navigation-XXXXXX";
constexpr std::string_view socket_file = "socket";
// A socket younger than this may belong to a run that has bound it and not yet listens.
constexpr time_t stale_after_seconds = 60;

Result<std::string> random_hex(std::size_t bytes) {
  std::string raw(bytes, '\0');
  std::size_t done = 0;
  while (done < bytes) {
    ssize_t n = getrandom(raw.data() + done, bytes - done, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(error_from_errno(errno));
    done += static_cast<std::size_t>(n);
  }
  static constexpr char digits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes * 2);
  for (char c : raw) {
    const auto byte = static_cast<unsigned char>(c);
    hex.push_back(digits[byte >> 4]);
    hex.push_back(digits[byte & 15]);
  }
  return hex;
}

bool same_token(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    difference = static_cast<unsigned char>(difference | (a[i] ^ b[i]));
  }
  return difference == 0;
}

bool nobody_listens(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  // Non-blocking: a run whose queue of connections is full makes connect fail with EAGAIN.
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  const bool refused = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) !=
                           0 &&
                       errno == ECONNREFUSED;
  close(fd);
  return refused;
}

// A run that was killed leaves its folder behind; in the temporary folder nothing clears it
// before the next boot. Each new channel removes this user's folders whose socket nobody
// listens on any more. A folder without a socket is left alone: its run may be starting.
void remove_stale_folders(const std::string& base) {
  GDir* entries = g_dir_open(base.c_str(), 0, nullptr);
  if (entries == nullptr) return;
  const time_t now = time(nullptr);
  while (const char* name = g_dir_read_name(entries)) {
    if (!std::string_view(name).starts_with(folder_prefix)) continue;
    const std::string folder = base + "/" + name;
    const std::string path = folder + "/" + std::string(socket_file);
    struct stat folder_status {};
    struct stat socket_status {};
    if (lstat(folder.c_str(), &folder_status) != 0 || !S_ISDIR(folder_status.st_mode) ||
        folder_status.st_uid != getuid() || lstat(path.c_str(), &socket_status) != 0 ||
        !S_ISSOCK(socket_status.st_mode) || now - socket_status.st_mtime < stale_after_seconds ||
        !nobody_listens(path)) {
      continue;
    }
    // Best effort: what cannot be removed now is tried again by the next run.
    if (unlink(path.c_str()) == 0) (void)rmdir(folder.c_str());
  }
  g_dir_close(entries);
}

// A new folder of this user's only, in the session's runtime folder (which the session clears
// at its end) or else in the temporary folder: the first of the two in which the socket's path
// fits a socket address.
Result<std::string> make_socket_folder() {
  std::string bases[2];
  std::size_t count = 0;
  const char* runtime = g_getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && g_path_is_absolute(runtime)) bases[count++] = runtime;
  bases[count++] = g_get_tmp_dir();
  const std::size_t tail = 1 + folder_pattern.size() + 1 + socket_file.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (bases[i].size() + tail >= sizeof(sockaddr_un::sun_path)) continue;
    remove_stale_folders(bases[i]);
    std::string folder = bases[i] + "/" + std::string(folder_pattern);
    if (g_mkdtemp_full(folder.data(), 0700) == nullptr) {
      return fail("cannot make the navigation socket's folder in " + bases[i] + ": " +
                  error_from_errno(errno).message);
    }
    return folder;
  }
  return fail("no folder for the navigation socket: the path of a socket in " + bases[0] +
              (count > 1 ? " or " + bases[1] : std::string()) + " is too long");
}

}  // namespace

Result<std::unique_ptr<NavigationChannel>> NavigationChannel::create(Judge judge) {
  auto token = random_hex(32);
  if (!token) return std::unexpected(token.error());
  auto folder = make_socket_folder();
  if (!folder) return std::unexpected(folder.error());
  std::string path = *folder + "/" + std::string(socket_file);

  sockaddr_un socket_address{};
  socket_address.sun_family = AF_UNIX;
  // It fits: the folder was chosen so.
  std::memcpy(socket_address.sun_path, path.c_str(), path.size() + 1);
  int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listener < 0 ||
      bind(listener, reinterpret_cast<const sockaddr*>(&socket_address), sizeof socket_address) !=
          0 ||
      listen(listener, 16) != 0) {
    const Error error = error_from_errno(errno);
    if (listener >= 0) close(listener);
    // Whatever was made goes again; the error to report is the one above.
    (void)unlink(path.c_str());
    (void)rmdir(folder->c_str());
    return fail("cannot open the navigation socket " + path + ": " + error.message);
  }
  return std::unique_ptr<NavigationChannel>(new NavigationChannel(
      std::move(judge), listener, std::move(*folder), std::move(path), std::move(*token)));
}

NavigationChannel::NavigationChannel(Judge judge, int listener, std::string folder,
                                     std::string socket_path, std::string token)
    : judge_(std::move(judge)), listener_(listener), folder_(std::move(folder)),
      socket_path_(std::move(socket_path)), token_(std::move(token)) {
  listener_source_ = g_unix_fd_add(listener_, G_IO_IN, &NavigationChannel::on_listener_ready, this);
}

NavigationChannel::~NavigationChannel() {
  while (!connections_.empty()) close_connection(connections_.begin()->first);
  g_source_remove(listener_source_);
  close(listener_);
  // Leftovers would only cost a few bytes in a folder that the session or the system clears.
  (void)unlink(socket_path_.c_str());
  (void)rmdir(folder_.c_str());
}

gboolean NavigationChannel::on_listener_ready(gint, GIOCondition, gpointer self) {
  static_cast<NavigationChannel*>(self)->accept_connections();
  return G_SOURCE_CONTINUE;
}

void NavigationChannel::accept_connections() {
  // Those still waiting are taken at the next wake-up, after the sources that wait meanwhile.
  for (std::size_t i = 0; i < accepts_per_wake_up; ++i) {
    int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return;  // EAGAIN, or a failed accept that the next wake-up retries
    ucred peer{};
    socklen_t size = sizeof peer;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != getuid() ||
        !make_room()) {
      close(fd);
      continue;
    }
    auto connection = std::make_unique<Connection>(Connection{
        .channel = this,
        .fd = fd,
        .source = 0,
        .order = accepted_++,
        .authenticated = false,
        .reader = FrameReader(static_cast<std::uint32_t>(token_.size())),
    });
    Connection& added = *connection;
    connections_.emplace(fd, std::move(connection));
    // A web process sends the token with its connection, so this usually proves it at once,
    // before a later arrival could take its place.
    if (!serve(added)) {
      close_connection(fd);
      continue;
    }
    added.source = g_unix_fd_add(fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                                 &NavigationChannel::on_connection_ready, &added);
  }
}

bool NavigationChannel::make_room() {
  if (connections_.size() < max_connections) return true;
  const Connection* oldest = nullptr;
  for (const auto& [fd, connection] : connections_) {
    if (connection->authenticated) continue;
    if (oldest == nullptr || connection->order < oldest->order) oldest = connection.get();
  }
  if (oldest == nullptr) return false;
  close_connection(oldest->fd);
  return true;
}

gboolean NavigationChannel::on_connection_ready(gint, GIOCondition, gpointer data) {
  auto& connection = *static_cast<Connection*>(data);
  NavigationChannel& channel = *connection.channel;
  if (channel.serve(connection)) return G_SOURCE_CONTINUE;
  connection.source = 0;  // removed by the return value below
  channel.close_connection(connection.fd);
  return G_SOURCE_REMOVE;
}

bool NavigationChannel::serve(Connection& connection) {
  const auto outcome = connection.reader.read(
      connection.fd, wake_up_bytes,
      [this, &connection](std::string_view frame) { return on_frame(connection, frame); });
  return outcome == FrameReader::Outcome::Open;
}

FrameReader::Next NavigationChannel::on_frame(Connection& connection, std::string_view frame) {
  if (!connection.authenticated) {
    if (!same_token(frame, token_)) return FrameReader::Next::Close;
    connection.authenticated = true;
    connection.reader.set_frame_limit(wire::max_frame_bytes);
    return FrameReader::Next::Continue;
  }
  return answer(connection, frame) ? FrameReader::Next::Continue : FrameReader::Next::Close;
}

bool NavigationChannel::answer(Connection& connection, std::string_view frame) {
  std::uint64_t page_id = 0;
  if (frame.size() < sizeof page_id) return false;
  std::memcpy(&page_id, frame.data(), sizeof page_id);
  const NavigationDecision decision = judge_(page_id, frame.substr(sizeof page_id));
  const char verdict = static_cast<char>(decision == NavigationDecision::Allow ? wire::verdict_allow
                                                                               : wire::verdict_cancel);
  // The asker waits for exactly this byte, so the socket's buffer is empty and takes it.
  for (;;) {
    ssize_t n = send(connection.fd, &verdict, 1, MSG_NOSIGNAL);
    if (n == 1) return true;
    if (n < 0 && errno == EINTR) continue;
    return false;
  }
}

void NavigationChannel::close_connection(int fd) {
  auto it = connections_.find(fd);
  if (it == connections_.end()) return;
  if (it->second->source != 0) g_source_remove(it->second->source);
  close(fd);
  connections_.erase(it);
}

}  // namespace keymoor::platform::gtk

/*
 * Listens on a local Unix socket and answers navigation requests with a one-byte verdict from the
 * judge. GLib watches the listener and the accepted connections, and its callbacks lead from
 * accepting, through splitting the byte stream into frames, to answering them. A connection must
 * send the token as its first frame; later frames carry a page id followed by the data to judge. A
 * false result from reading or answering travels back to the callback, which closes the
 * connection.
 */
#include "platform/linux/navigation_channel.h"

#include <glib-unix.h>
#include <glib.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <utility>

#include "platform/linux/os_error.h"
#include "platform/linux/web_extension/navigation_wire.h"

namespace keymoor::platform::gtk {

// Held by unique_ptr in the map, because the GLib source keeps a raw pointer to it and needs its
// address to stay put. The buffer carries an unfinished frame over to the next wake-up; a source
// of 0 means there is none to remove.
struct NavigationChannel::Connection {
  NavigationChannel* channel = nullptr;
  int fd = -1;
  unsigned source = 0;
  bool authenticated = false;
  std::string buffer;
};

namespace {

// Returns two digits per byte, so 16 bytes give 32 characters. getrandom may deliver less than
// asked or be interrupted, hence the loop.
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

// Goes through all bytes even after a mismatch, so the time taken does not tell where the first
// difference lies.
bool same_token(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    difference = static_cast<unsigned char>(difference | (a[i] ^ b[i]));
  }
  return difference == 0;
}

}  // namespace

Result<std::unique_ptr<NavigationChannel>> NavigationChannel::create(Judge judge) {
  auto name = random_hex(16);
  if (!name) return std::unexpected(name.error());
  auto token = random_hex(32);
  if (!token) return std::unexpected(token.error());
  std::string address = "keymoor-navigation-" + std::to_string(getpid()) + "-" + *name;

  sockaddr_un socket_address{};
  socket_address.sun_family = AF_UNIX;
  // Byte 0 of sun_path stays zero, which puts the name in Linux's abstract namespace: no file is
  // created or left to unlink. The length passed to bind must end with the name, since trailing
  // zeros would count as part of it.
  std::memcpy(socket_address.sun_path + 1, address.data(), address.size());
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + address.size());
  int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listener < 0) return std::unexpected(error_from_errno(errno));
  if (bind(listener, reinterpret_cast<const sockaddr*>(&socket_address), length) != 0 ||
      listen(listener, 16) != 0) {
    // Saved first, because close may overwrite errno.
    int code = errno;
    close(listener);
    return std::unexpected(error_from_errno(code));
  }
  return std::unique_ptr<NavigationChannel>(
      new NavigationChannel(std::move(judge), listener, std::move(address), std::move(*token)));
}

NavigationChannel::NavigationChannel(Judge judge, int listener, std::string address,
                                     std::string token)
    : judge_(std::move(judge)), listener_(listener), address_(std::move(address)),
      token_(std::move(token)) {
  // The source holds a raw `this`, so the destructor has to remove it before the object goes.
  listener_source_ = g_unix_fd_add(listener_, G_IO_IN, &NavigationChannel::on_listener_ready, this);
}

NavigationChannel::~NavigationChannel() {
  while (!connections_.empty()) close_connection(connections_.begin()->first);
  g_source_remove(listener_source_);
  close(listener_);
}

gboolean NavigationChannel::on_listener_ready(gint, GIOCondition, gpointer self) {
  static_cast<NavigationChannel*>(self)->accept_connections();
  return G_SOURCE_CONTINUE;
}

void NavigationChannel::accept_connections() {
  for (;;) {
    int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return;  // EAGAIN, or a failed accept that the next wake-up retries
    ucred peer{};
    socklen_t size = sizeof peer;
    // The kernel reports the peer's user id; a connection from another user is closed and the loop
    // goes on to the next one.
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != getuid()) {
      close(fd);
      continue;
    }
    auto connection = std::make_unique<Connection>();
    connection->channel = this;
    connection->fd = fd;
    connection->source = g_unix_fd_add(fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                                       &NavigationChannel::on_connection_ready, connection.get());
    connections_.emplace(fd, std::move(connection));
  }
}

gboolean NavigationChannel::on_connection_ready(gint, GIOCondition, gpointer data) {
  auto& connection = *static_cast<Connection*>(data);
  NavigationChannel& channel = *connection.channel;
  if (channel.read_frames(connection)) return G_SOURCE_CONTINUE;
  connection.source = 0;  // removed by the return value below
  // This frees `connection`, so nothing after it may touch that reference.
  channel.close_connection(connection.fd);
  return G_SOURCE_REMOVE;
}

// Drains the socket first, then handles the complete frames. End of stream or an error returns
// before that second step, leaving buffered frames unanswered.
bool NavigationChannel::read_frames(Connection& connection) {
  char chunk[4096];
  for (;;) {
    ssize_t n = recv(connection.fd, chunk, sizeof chunk, 0);
    if (n > 0) {
      connection.buffer.append(chunk, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    return false;  // the web process ended or the socket failed
  }
  std::size_t offset = 0;
  bool keep = true;
  while (keep) {
    std::uint32_t length = 0;
    // A frame is a four-byte length in host byte order and then its payload. With a payload of 20
    // bytes and only 10 bytes buffered, parsing stops and resumes once all 24 are there.
    if (connection.buffer.size() - offset < sizeof length) break;
    std::memcpy(&length, connection.buffer.data() + offset, sizeof length);
    if (length > wire::max_frame_bytes) return false;
    if (connection.buffer.size() - offset - sizeof length < length) break;
    keep = answer(connection, std::string_view(connection.buffer).substr(offset + sizeof length, length));
    offset += sizeof length + length;
  }
  // Erased only after the loop, since the frames passed to answer are views into this buffer.
  connection.buffer.erase(0, offset);
  return keep;
}

bool NavigationChannel::answer(Connection& connection, std::string_view frame) {
  if (!connection.authenticated) {
    connection.authenticated = same_token(frame, token_);
    // The token gets no reply byte; a mismatch ends the connection.
    return connection.authenticated;
  }
  std::uint64_t page_id = 0;
  if (frame.size() < sizeof page_id) return false;
  // Copied because the id may sit unaligned in the buffer. A frame of exactly eight bytes is
  // accepted and gives the judge an empty remainder.
  std::memcpy(&page_id, frame.data(), sizeof page_id);
  const NavigationDecision decision = judge_(page_id, frame.substr(sizeof page_id));
  const char verdict = static_cast<char>(decision == NavigationDecision::Allow ? wire::verdict_allow
                                                                               : wire::verdict_cancel);
  // The asker waits for exactly this byte, so the socket's buffer is empty and takes it.
  for (;;) {
    // MSG_NOSIGNAL turns a vanished peer into an error return; otherwise SIGPIPE could end the
    // process.
    ssize_t n = send(connection.fd, &verdict, 1, MSG_NOSIGNAL);
    if (n == 1) return true;
    if (n < 0 && errno == EINTR) continue;
    return false;
  }
}

void NavigationChannel::close_connection(int fd) {
  auto it = connections_.find(fd);
  if (it == connections_.end()) return;
  // The source goes before the descriptor is closed, so the loop never polls a closed or reused
  // number. It is already 0 when the connection's own callback is removing it.
  if (it->second->source != 0) g_source_remove(it->second->source);
  close(fd);
  connections_.erase(it);
}

}  // namespace keymoor::platform::gtk

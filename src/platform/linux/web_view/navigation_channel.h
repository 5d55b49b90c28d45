#pragma once

#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/linux/web_view/navigation_frames.h"
#include "platform/shell.h"

namespace keymoor::platform::gtk {

// The shell's end of the conversation with the web-process extension (see
// web_extension/navigation_wire.h): a listening socket in a private folder of its own that only
// processes of this user can reach and only holders of the token may use. Each question is
// answered on the main thread by `judge`, while the asking web process waits.
//
// What a connection can cost the shell is bounded: until it has shown the token it is read no
// further than the token's frame, at most `max_connections` are open at once, and one wake-up
// of the main loop reads at most `wake_up_bytes` from one connection.
class NavigationChannel {
 public:
  using Judge = std::function<NavigationDecision(std::uint64_t page_id, std::string_view uri)>;

  // Every web process holds one connection for its whole life. The engine runs one web
  // process per page and may keep a few more alive (one started ahead of need, those of pages
  // it suspended after a navigation to another site); with the program's one window that is a
  // handful, far below this. A connection beyond it first replaces the oldest one that has not
  // shown the token yet, so a crowd of idle connections cannot lock a new web process out.
  static constexpr std::size_t max_connections = 64;
  // A whole frame of the longest URI takes a few dozen wake-ups; other sources run between.
  static constexpr std::size_t wake_up_bytes = 64 * 1024;
  static constexpr std::size_t accepts_per_wake_up = 16;

  // Makes the folder (mode 0700, a random name in $XDG_RUNTIME_DIR, or in the temporary
  // folder when that is not set) and the socket in it. Folders there that runs killed before
  // they could tidy up have left, with a socket nobody listens on, are removed first.
  static Result<std::unique_ptr<NavigationChannel>> create(Judge judge);
  // Closes the connections and removes the socket and its folder.
  ~NavigationChannel();
  NavigationChannel(const NavigationChannel&) = delete;
  NavigationChannel& operator=(const NavigationChannel&) = delete;

  // The folder that web processes must see inside their sandbox to reach the socket.
  const std::string& folder() const { return folder_; }
  // The socket's path and the token, handed to every web process at its start.
  const std::string& socket_path() const { return socket_path_; }
  const std::string& token() const { return token_; }

 private:
  struct Connection;

  NavigationChannel(Judge judge, int listener, std::string folder, std::string socket_path,
                    std::string token);
  static gboolean on_listener_ready(gint fd, GIOCondition condition, gpointer self);
  static gboolean on_connection_ready(gint fd, GIOCondition condition, gpointer connection);
  void accept_connections();
  // Makes room for one more connection; false when every open one has shown the token.
  bool make_room();
  // Reads what one wake-up may; false when the connection must be closed.
  bool serve(Connection& connection);
  FrameReader::Next on_frame(Connection& connection, std::string_view frame);
  bool answer(Connection& connection, std::string_view frame);
  void close_connection(int fd);

  Judge judge_;
  int listener_;
  unsigned listener_source_ = 0;
  std::string folder_;
  std::string socket_path_;
  std::string token_;
  std::uint64_t accepted_ = 0;
  std::map<int, std::unique_ptr<Connection>> connections_;
};

}  // namespace keymoor::platform::gtk

#pragma once

#include <glib.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/shell.h"

namespace keymoor::platform::gtk {

// The shell's end of the conversation with the web-process extension (see
// web_extension/navigation_wire.h): a listening socket on an abstract address that only
// processes of this user can reach and only holders of the token may use. Each question is
// answered on the main thread by `judge`, while the asking web process waits.
class NavigationChannel {
 public:
  using Judge = std::function<NavigationDecision(std::uint64_t page_id, std::string_view uri)>;

  static Result<std::unique_ptr<NavigationChannel>> create(Judge judge);
  ~NavigationChannel();
  NavigationChannel(const NavigationChannel&) = delete;
  NavigationChannel& operator=(const NavigationChannel&) = delete;

  // Handed to every web process at its start.
  const std::string& address() const { return address_; }
  const std::string& token() const { return token_; }

 private:
  struct Connection;

  NavigationChannel(Judge judge, int listener, std::string address, std::string token);
  static gboolean on_listener_ready(gint fd, GIOCondition condition, gpointer self);
  static gboolean on_connection_ready(gint fd, GIOCondition condition, gpointer connection);
  void accept_connections();
  // False when the connection must be closed.
  bool read_frames(Connection& connection);
  bool answer(Connection& connection, std::string_view frame);
  void close_connection(int fd);

  Judge judge_;
  int listener_;
  unsigned listener_source_ = 0;
  std::string address_;
  std::string token_;
  std::map<int, std::unique_ptr<Connection>> connections_;
};

}  // namespace keymoor::platform::gtk

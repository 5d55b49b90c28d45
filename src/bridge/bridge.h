#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "bridge/channels/channel.h"
#include "bridge/dispatch/command.h"
#include "bridge/dispatch/worker_pool.h"
#include "bridge/document.h"
#include "bridge/host.h"
#include "bridge/message.h"
#include "bridge/page_limits.h"
#include "bridge/permissions/permission_authority.h"
#include "bridge/transport/dropped_message_log.h"
#include "platform/shell.h"

namespace keymoor::bridge {

// The native half of the page bridge: both endpoints of every web view, the message entry
// (invoke key, permission check, dispatch) and the shared state of the commands.
class Bridge {
 public:
  // `diagnostics` receives the one-line notes about dropped messages (standard error), at a
  // bounded rate (see DroppedMessageLog); a count of lines held back is written when the
  // bridge goes.
  static Result<std::unique_ptr<Bridge>> create(Host& host, Settings settings,
                                                std::ostream& diagnostics);
  ~Bridge();
  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;

  // The document-start scripts of a web view with this label.
  std::vector<std::string> bootstrap(const std::string& label) const;

  // The endpoints of the web view `label` (main thread). A request without the process's
  // invoke key is answered at once with a bare 403; a posted text longer than
  // kMaxPostedMessageBytes, or that does not end with the key, is dropped unread.
  void on_protocol(const std::string& label, platform::ProtocolRequest request,
                   platform::ProtocolResponder respond);
  void on_posted_message(const std::string& label, std::string text, std::string page_url);

  // The message entry, common to both transports (main thread). Answers through `reply`
  // exactly once and returns true; when the invoke key does not match, notes the message on
  // the diagnostics, never calls `reply` and returns false. An asynchronous command is refused
  // while the web view has kPageCallsInFlight of them unanswered.
  [[nodiscard]] bool entry(const std::string& label, InvokeRequest request, ReplyPath reply);

  // Any thread. One of the page channels that the web view `label` may hold, for a command
  // that opens a channel only once it has succeeded; the channel limit's refusal when it holds
  // them all, "webview not found" when it is gone.
  Result<support::QuotaShare> reserve_channel(std::string_view label);
  // A page channel to callback `callback_id` of `document`, for a command that received the
  // channel argument; its messages go to that document only. It holds `reserved` while it is
  // open.
  std::shared_ptr<PageChannel> page_channel(std::uint32_t callback_id, DocumentRef document,
                                            support::QuotaShare reserved);
  // Both of the above at once.
  Result<std::shared_ptr<PageChannel>> open_page_channel(std::uint32_t callback_id,
                                                         DocumentRef document);
  // Main thread. `document` has just committed in its web view: the channel bodies parked for
  // the web view's earlier documents go.
  void document_committed(const DocumentRef& document);

  CommandRegistry& commands() { return commands_; }
  WorkerPool& workers() { return workers_; }
  ChannelDataQueue& channel_queue() { return channel_queue_; }
  const PermissionAuthority& permissions() const { return *permissions_; }

 private:
  Bridge(Host& host, Settings settings, std::unique_ptr<PermissionAuthority> permissions,
         std::ostream& diagnostics);
  // The checks and the command, once the key is known to be right.
  void dispatch(const std::string& label, InvokeRequest& request, ReplyPath reply);
  // Channel scripts go through the host's evaluation, which drops those of replaced documents.
  ScriptSink script_sink();

  Host& host_;
  Settings settings_;
  std::unique_ptr<PermissionAuthority> permissions_;
  DroppedMessageLog dropped_;  // main thread
  bool missing_body_told_ = false;  // main thread
  CommandRegistry commands_;
  ChannelDataQueue channel_queue_;
  WorkerPool workers_;  // last: joined first, while everything its tasks use still exists
};

}  // namespace keymoor::bridge

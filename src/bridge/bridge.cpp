#include "bridge/bridge.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "bridge/dispatch/argument_release.h"
#include "bridge/dispatch/arguments.h"
#include "bridge/scripts/page_scripts.h"
#include "bridge/transport/invoke_key_check.h"
#include "bridge/transport/posted_message.h"
#include "bridge/transport/protocol_decoder.h"
#include "bridge/transport/protocol_endpoint.h"
#include "bridge/transport/protocol_headers.h"

namespace keymoor::bridge {

// The permission authority is made before the Bridge because it can fail and a constructor cannot
// return an error. It reads `settings` here, ahead of the move into the constructor.
Result<std::unique_ptr<Bridge>> Bridge::create(Host& host, Settings settings,
                                               std::ostream& diagnostics) {
  auto permissions = shipped_permission_authority(settings.addressing.own_protocol_origin,
                                                  settings.frontend_location);
  if (!permissions) return std::unexpected(permissions.error());
  return std::unique_ptr<Bridge>(
      new Bridge(host, std::move(settings), std::move(*permissions), diagnostics));
}

Bridge::Bridge(Host& host, Settings settings, std::unique_ptr<PermissionAuthority> permissions,
               std::ostream& diagnostics)
    : host_(host),
      settings_(std::move(settings)),
      permissions_(std::move(permissions)),
      dropped_(diagnostics) {}

Bridge::~Bridge() {
  workers_.shutdown();
  dropped_.flush();
}

std::vector<std::string> Bridge::bootstrap(const std::string& label) const {
  // The views point into settings_, so the strings are not copied and must stay unchanged while
  // the scripts are built.
  std::vector<std::string_view> plugin_scripts(settings_.plugin_scripts.begin(),
                                               settings_.plugin_scripts.end());
  return bridge_bootstrap(BootstrapValues{
      .os_name = settings_.addressing.os_name,
      .protocol_scheme = settings_.addressing.scheme,
      .invoke_key = host_.invoke_key(),
      .window_label = label,
      .webview_label = label,
      .prototype_freeze = settings_.prototype_freeze,
      .plugin_scripts = std::move(plugin_scripts),
  });
}

void Bridge::on_protocol(const std::string& label, platform::ProtocolRequest request,
                         platform::ProtocolResponder respond) {
  // The key is compared here only where it decides something before the entry compares it:
  // whether a body is read at all, and whether an empty one was lost.
  const auto keyed = [this, &request] {
    const std::optional<std::string_view> key = find_header(request.headers, "Bridge-Invoke-Key");
    return key && invoke_key_matches(*key, host_.invoke_key());
  };
  if (request.read_body) {
    // Only a document that ran the shell's scripts knows the key, and those scripts never send
    // a body the engine cannot read; any other request is refused before its body is touched.
    if (request.method == "POST" && keyed()) request.body = request.read_body();
    request.read_body = nullptr;
  }
  if (body_went_missing(request) && keyed()) {
    // Once per process is enough to tell the engine's fault from the page's.
    if (!std::exchange(missing_body_told_, true)) {
      dropped_.write(missing_body_line(command_name_from_uri(request.uri)),
                     DroppedMessageLog::Clock::now());
    }
    respond(missing_body_response());
    return;
  }
  handle_protocol_request(
      std::move(request), [this, &label] { return host_.has_webview(label); },
      [this, &label](InvokeRequest invoke, ReplyPath reply) {
        return entry(label, std::move(invoke), std::move(reply));
      },
      std::move(respond));
}

void Bridge::on_posted_message(const std::string& label, std::string text,
                               std::string page_url) {
  // Any frame can post, a foreign one too: a text is measured and its key found before
  // anything parses it.
  if (std::optional<std::string> refused = posted_text_refusal(text, host_.invoke_key())) {
    dropped_.write(*refused, DroppedMessageLog::Clock::now());
    return;
  }
  // Every answer to this text belongs to the document that posted it, the one shown now.
  handle_posted_message(
      text, std::move(page_url), [this, &label] { return host_.has_webview(label); },
      [this, &label](InvokeRequest invoke, ReplyPath reply) {
        return entry(label, std::move(invoke), std::move(reply));
      },
      [this, document = host_.current_document(label)](PostedReply posted) {
        if (auto* evaluation = std::get_if<ScriptEvaluation>(&posted)) {
          host_.evaluate_script(document, std::move(evaluation->script));
          return;
        }
        auto& send = std::get<ReplyChannelSend>(posted);
        channel_send(channel_queue_, script_sink(), document, send.channel, std::nullopt,
                     std::move(send.body));
      });
}

bool Bridge::entry(const std::string& label, InvokeRequest request, ReplyPath reply) {
  const bool keyed = invoke_key_matches(request.invoke_key, host_.invoke_key());
  if (keyed) {
    dispatch(label, request, std::move(reply));
  } else {
    // No reply: a page without the key learns nothing from the bridge, not even a refusal.
    dropped_.write(invoke_key_mismatch_line(request.invoke_key, request.cmd),
                   DroppedMessageLog::Clock::now());
  }
  // Whatever no command took over (a refusal, the channel fetch's) goes as a command's would.
  release_arguments(workers_, request.body);
  return keyed;
}

void Bridge::dispatch(const std::string& label, InvokeRequest& request, ReplyPath reply) {
  auto admitted = permissions_->check(request.cmd, label, label, request.page_url);
  if (!admitted) return reply(Reply::fail(admitted.error().message));
  // The calling document: requests reach the main thread in the order the engine reports
  // them, so the document shown now is the one that sent this.
  const DocumentRef caller = host_.current_document(label);
  if (request.cmd == channel_fetch_command) {
    return reply(fetch_channel_data(channel_queue_, request.headers, caller));
  }
  const CommandHandler* handler = commands_.find(request.cmd);
  if (!handler) return reply(Reply::fail(admitted->name.not_found_text()));
  if (handler->execution == Execution::Async) {
    std::shared_ptr<PageLimits> limits = host_.page_limits(label);
    if (limits) {
      Result<support::QuotaShare> in_flight = limits->calls_in_flight->take(1);
      if (!in_flight) return reply(Reply::fail(in_flight.error().message));
      reply = [in_flight = std::make_shared<support::QuotaShare>(std::move(*in_flight)),
               reply = std::move(reply)](Reply answer) {
        // Given back first: a page that has its answer may well send the next call at once.
        in_flight->shrink(1);
        reply(std::move(answer));
      };
    }
  }
  handler->run(Invocation{
      .window_label = label,
      .webview_label = label,
      .document_generation = caller.generation,
      .command = admitted->name.command,
      .body = std::move(request.body),
      .headers = std::move(request.headers),
      .reply = std::move(reply),
  });
}

Result<support::QuotaShare> Bridge::reserve_channel(std::string_view label) {
  std::shared_ptr<PageLimits> limits = host_.page_limits(label);
  if (!limits) return fail(std::string(kWebviewNotFound));
  return limits->channels->take(1);
}

std::shared_ptr<PageChannel> Bridge::page_channel(std::uint32_t callback_id, DocumentRef document,
                                                  support::QuotaShare reserved) {
  return std::make_shared<PageChannel>(callback_id, std::move(document), channel_queue_,
                                       script_sink(), std::move(reserved));
}

Result<std::shared_ptr<PageChannel>> Bridge::open_page_channel(std::uint32_t callback_id,
                                                               DocumentRef document) {
  Result<support::QuotaShare> reserved = reserve_channel(document.label);
  if (!reserved) return std::unexpected(reserved.error());
  return page_channel(callback_id, std::move(document), std::move(*reserved));
}

void Bridge::document_committed(const DocumentRef& document) {
  channel_queue_.document_committed(document);
}

ScriptSink Bridge::script_sink() {
  return [&host = host_](const DocumentRef& document, std::string script) {
    host.evaluate_script(document, std::move(script));
  };
}

}  // namespace keymoor::bridge

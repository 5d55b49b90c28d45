#include "bridge/bridge.h"

#include <ostream>
#include <utility>

#include "app/application.h"
#include "bridge/invoke_key_check.h"
#include "bridge/page_scripts.h"
#include "bridge/posted_message.h"
#include "bridge/protocol_endpoint.h"
#include "bridge/protocol_headers.h"

namespace keymoor::bridge {

Result<std::unique_ptr<Bridge>> Bridge::create(app::Application& application,
                                               std::ostream& diagnostics) {
  const platform::ProtocolAddressing addressing = application.shell().protocol_addressing();
  auto permissions = shipped_permission_authority(addressing.own_protocol_origin,
                                                  application.manifest().frontend_location);
  if (!permissions) return std::unexpected(permissions.error());
  return std::unique_ptr<Bridge>(new Bridge(application, std::move(*permissions), diagnostics));
}

Bridge::Bridge(app::Application& application, std::unique_ptr<PermissionAuthority> permissions,
               std::ostream& diagnostics)
    : application_(application), permissions_(std::move(permissions)), diagnostics_(diagnostics) {}

Bridge::~Bridge() { workers_.shutdown(); }

std::vector<std::string> Bridge::bootstrap(const std::string& label) const {
  const platform::ProtocolAddressing addressing = application_.shell().protocol_addressing();
  std::vector<std::string_view> plugin_scripts;
  for (const app::Plugin& plugin : application_.plugins()) {
    if (!plugin.page_script.empty()) plugin_scripts.push_back(plugin.page_script);
  }
  return bridge_bootstrap(BootstrapValues{
      .os_name = addressing.os_name,
      .protocol_scheme = addressing.scheme,
      .invoke_key = application_.invoke_key(),
      .window_label = label,
      .webview_label = label,
      .prototype_freeze = application_.manifest().app.security.freeze_prototype
                              ? PrototypeFreeze::On
                              : PrototypeFreeze::Off,
      .plugin_scripts = std::move(plugin_scripts),
  });
}

bool Bridge::has_webview(const std::string& label) const {
  return application_.window(label) != nullptr;
}

void Bridge::on_protocol(const std::string& label, platform::ProtocolRequest request,
                         platform::ProtocolResponder respond) {
  if (request.read_body) {
    // Only a document that ran the shell's scripts knows the key, and those scripts never send
    // a body the engine cannot read; any other request is refused before its body is touched.
    auto key = find_header(request.headers, "Bridge-Invoke-Key");
    if (request.method == "POST" && key && invoke_key_matches(*key, application_.invoke_key())) {
      request.body = request.read_body();
    }
    request.read_body = nullptr;
  }
  handle_protocol_request(
      std::move(request), [this, &label] { return has_webview(label); },
      [this, &label](InvokeRequest invoke, ReplyPath reply) {
        entry(label, std::move(invoke), std::move(reply));
      },
      std::move(respond));
}

void Bridge::on_posted_message(const std::string& label, std::string text,
                               std::string page_url) {
  handle_posted_message(
      text, std::move(page_url), [this, &label] { return has_webview(label); },
      [this, &label](InvokeRequest invoke, ReplyPath reply) {
        entry(label, std::move(invoke), std::move(reply));
      },
      [this, label](PostedReply posted) {
        if (auto* evaluation = std::get_if<ScriptEvaluation>(&posted)) {
          application_.evaluate_script(label, std::move(evaluation->script));
          return;
        }
        auto& send = std::get<ReplyChannelSend>(posted);
        channel_send(
            channel_queue_,
            [this, label](std::string script) {
              application_.evaluate_script(label, std::move(script));
            },
            send.channel, std::nullopt, std::move(send.body));
      });
}

void Bridge::entry(const std::string& label, InvokeRequest request, ReplyPath reply) {
  if (!invoke_key_matches(request.invoke_key, application_.invoke_key())) {
    // The call stays pending: a page without the key learns nothing, not even a refusal.
    diagnostics_ << invoke_key_mismatch_line(request.invoke_key, request.cmd) << '\n';
    return;
  }
  auto admitted = permissions_->check(request.cmd, label, label, request.page_url);
  if (!admitted) {
    reply(Reply::fail(admitted.error().message));
    return;
  }
  if (request.cmd == channel_fetch_command) {
    reply(fetch_channel_data(channel_queue_, request.headers));
    return;
  }
  const CommandHandler* handler = commands_.find(request.cmd);
  if (!handler) {
    reply(Reply::fail(admitted->name.not_found_text()));
    return;
  }
  handler->run(Invocation{
      .application = &application_,
      .window_label = label,
      .webview_label = label,
      .command = admitted->name.command,
      .body = std::move(request.body),
      .headers = std::move(request.headers),
      .reply = std::move(reply),
  });
}

}  // namespace keymoor::bridge

#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/shell.h"
#include "platform/windows/web_view/webview2/com_ptr.h"
#include "platform/windows/web_view/webview2/interfaces.h"

namespace keymoor::platform::windows {

// The headers of a response as the runtime takes them: "Name: value" lines joined by CR LF.
// A header whose name or value holds a line break is left out: it would become a header of its
// own.
std::wstring response_header_text(const std::vector<std::pair<std::string, std::string>>& headers);

// The reason phrase of an HTTP status code ("OK", "Not Found"); empty for codes without one.
std::string_view reason_phrase(std::uint16_t status);

// A response the runtime can send, with the body copied into a stream of its own. Empty when
// the runtime or memory refused.
webview2::ComPtr<ICoreWebView2WebResourceResponse> make_web_resource_response(
    ICoreWebView2Environment* environment, const ProtocolResponse& response);

}  // namespace keymoor::platform::windows

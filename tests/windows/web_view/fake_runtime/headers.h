#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/windows/web_view/webview2/com_ptr.h"
#include "platform/windows/web_view/webview2/interfaces.h"

namespace keymoor::fake_runtime {

// HTTP headers in the order they came, names as written; looked up without regard to case.
using HeaderList = std::vector<std::pair<std::wstring, std::wstring>>;

// The headers of a request the fake raises; read-only to the shell (SetHeader and RemoveHeader
// are left unimplemented: the shell has no business changing a request it answers).
platform::windows::webview2::ComPtr<ICoreWebView2HttpRequestHeaders> make_request_headers(
    HeaderList headers);
// The headers of a response the shell makes; `headers` is shared with the response, which
// reads them back when the request is settled.
platform::windows::webview2::ComPtr<ICoreWebView2HttpResponseHeaders> make_response_headers(
    std::shared_ptr<HeaderList> headers);

// The headers text CreateWebResourceResponse takes, "Name: value" lines separated by CR LF, as
// a list. A line without a colon is kept with an empty name, so that the test sees it.
HeaderList parse_header_text(std::wstring_view text);

}  // namespace keymoor::fake_runtime

#pragma once

#include <string>

#include "headers.h"

namespace keymoor::fake_runtime {

// A request the page makes, as the runtime shows it to a WebResourceRequested handler. The
// content is one stream, the same on every get_Content, as the runtime's is.
platform::windows::webview2::ComPtr<ICoreWebView2WebResourceRequest> make_resource_request(
    std::wstring method, std::wstring uri, HeaderList headers, const std::string& body);

}  // namespace keymoor::fake_runtime

#pragma once

#include <objidl.h>

#include <optional>
#include <string>

#include "headers.h"

namespace keymoor::fake_runtime {

// A response the shell makes with CreateWebResourceResponse.
platform::windows::webview2::ComPtr<ICoreWebView2WebResourceResponse> make_resource_response(
    IStream* content, int status, LPCWSTR reason, LPCWSTR headers);

// What the page receives of a response: read the way the runtime reads it once the request is
// settled, the content on a thread of its own.
struct ReceivedResponse {
  int status = 0;
  std::wstring reason;
  HeaderList headers;
  std::string body;
  bool content_read = true;  // false: the stream failed
};
// Nothing for a response that the fake's environment did not make.
std::optional<ReceivedResponse> receive_response(ICoreWebView2WebResourceResponse* response);

}  // namespace keymoor::fake_runtime

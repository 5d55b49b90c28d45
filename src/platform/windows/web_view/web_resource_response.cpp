/*
 * Builds the response object handed to the runtime from a status, headers and a body. The header
 * list becomes one text, the status gets its phrase, and the body goes into a memory stream; a
 * null result stands for failure at any step.
 */
#include "platform/windows/web_view/web_resource_response.h"

#include <shlwapi.h>

#include <limits>

#include "platform/windows/system/text.h"

namespace keymoor::platform::windows {

std::wstring response_header_text(const std::vector<std::pair<std::string, std::string>>& headers) {
  std::string text;
  for (const auto& [name, value] : headers) {
    // A colon in a name would move the split: "A:B" with the value "c" would be read as header A
    // with the value "B: c".
    if (name.empty() || name.find_first_of("\r\n:") != std::string::npos ||
        value.find_first_of("\r\n") != std::string::npos) {
      continue;
    }
    // Written before a header rather than after it, so skipped headers leave no blank line and the
    // text has no trailing break.
    if (!text.empty()) text += "\r\n";
    text += name;
    text += ": ";
    text += value;
  }
  return widen(text);
}

std::string_view reason_phrase(std::uint16_t status) {
  switch (status) {
    case 200:
      return "OK";
    case 204:
      return "No Content";
    case 400:
      return "Bad Request";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 413:
      return "Content Too Large";
    case 500:
      return "Internal Server Error";
    default:
      return {};
  }
}

webview2::ComPtr<ICoreWebView2WebResourceResponse> make_web_resource_response(
    ICoreWebView2Environment* environment, const ProtocolResponse& response) {
  webview2::ComPtr<ICoreWebView2WebResourceResponse> made;
  // The stream's length is a UINT; the cast below would silently shorten a larger body.
  if (environment == nullptr || response.body.size() > std::numeric_limits<UINT>::max())
    return made;
  // The stream holds its own copy of the body, which the runtime reads on a thread of its own.
  static constexpr BYTE kNothing = 0;
  auto stream = webview2::ComPtr<IStream>::adopt(
      SHCreateMemStream(response.body.empty() ? &kNothing : response.body.data(),
                        static_cast<UINT>(response.body.size())));
  if (!stream) return made;
  const std::wstring reason = widen(reason_phrase(response.status));
  const std::wstring headers = response_header_text(response.headers);
  if (FAILED(environment->CreateWebResourceResponse(stream.get(), response.status, reason.c_str(),
                                                    headers.c_str(), made.put()))) {
    // Callers test only the pointer, so nothing may remain in it after a failure.
    made.reset();
  }
  return made;
}

}  // namespace keymoor::platform::windows

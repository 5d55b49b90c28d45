#include "scenario.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "fact_log.h"
#include "platform/windows/web_view/webview2/com_ptr.h"
#include "text.h"
#include "webview.h"

namespace keymoor::fake_runtime {
namespace {

using platform::windows::webview2::ComPtr;

// A link on the service's page that leads off the service.
constexpr wchar_t kForeignUri[] = L"https://example.invalid/elsewhere?from=keymoor";
constexpr wchar_t kEndpoint[] = L"http://ipc.localhost/";

enum class Key { Right, Wrong, None };

// The bridge requests the page-side sender makes, and a preflight the engine makes for them.
// The window's title is answered from the main loop after a worker's turn, so its deferral is
// completed long after the handler returned.
struct ResourceCase {
  const char* name;
  const wchar_t* method;
  const wchar_t* command;  // percent-encoded, as the sender's URL has it
  Key key;
};
constexpr ResourceCase kResourceCases[] = {
    {"version", L"POST", L"plugin%3Aapp%7Cversion", Key::Right},
    {"title", L"POST", L"plugin%3Awindow%7Ctitle", Key::Right},
    {"refused", L"POST", L"plugin%3Aapp%7Capp_hide", Key::Right},
    {"wrong_key", L"POST", L"plugin%3Aapp%7Cversion", Key::Wrong},
    {"preflight", L"OPTIONS", L"plugin%3Aapp%7Cversion", Key::None},
};
constexpr wchar_t kWrongKey[] = L"not-the-invoke-key";

// The sender's invoke key, as the document-start script carries it.
std::wstring invoke_key_of(const std::vector<std::wstring>& scripts) {
  constexpr std::wstring_view kBefore = L"invokeKey = JSON.parse('\"";
  for (const std::wstring& script : scripts) {
    const std::size_t at = script.find(kBefore);
    if (at == std::wstring::npos) continue;
    const std::size_t start = at + kBefore.size();
    const std::size_t end = script.find(L'"', start);
    if (end != std::wstring::npos) return script.substr(start, end - start);
  }
  return {};
}

// "https://host[:port]" of an address.
std::wstring origin_of(const std::wstring& uri) {
  const std::size_t authority = uri.find(L"://");
  if (authority == std::wstring::npos) return uri;
  return uri.substr(0, uri.find(L'/', authority + 3));
}

HeaderList request_headers(const ResourceCase& row, const std::wstring& service,
                           const std::wstring& key) {
  HeaderList headers{{L"Accept", L"*/*"}, {L"Origin", origin_of(service)}, {L"Referer", service}};
  if (row.key == Key::None) {
    headers.emplace_back(L"Access-Control-Request-Method", L"POST");
    headers.emplace_back(L"Access-Control-Request-Headers",
                         L"bridge-callback,bridge-error,bridge-invoke-key,content-type");
    return headers;
  }
  headers.emplace_back(L"Content-Type", L"application/json");
  headers.emplace_back(L"Bridge-Callback", L"21");
  headers.emplace_back(L"Bridge-Error", L"22");
  headers.emplace_back(L"Bridge-Invoke-Key", row.key == Key::Right ? key : kWrongKey);
  return headers;
}

// A posted text as the sender writes it once the protocol has failed: the key last.
std::wstring posted_call(int callback, const std::wstring& key) {
  return L"{\"cmd\":\"plugin:app|version\",\"callback\":" + std::to_wstring(callback) +
         L",\"error\":" + std::to_wstring(callback + 1) +
         L",\"options\":{\"customProtocolIpcBlocked\":true},\"payload\":{},"
         L"\"__BRIDGE_INVOKE_KEY__\":\"" +
         key + L"\"}";
}

using Step = std::function<void(std::function<void()> next)>;

void run_from(std::shared_ptr<const std::vector<Step>> steps, std::size_t at) {
  if (at == steps->size()) return;
  (*steps)[at]([steps, at] { run_from(steps, at + 1); });
}

}  // namespace

void start_scenario(FakeWebView& webview, std::wstring service_uri) {
  auto view = ComPtr<FakeWebView>::share(&webview);
  fact("scenario.invoke_key_found", invoke_key_of(webview.document_scripts()).empty() ? 0 : 1);
  auto steps = std::make_shared<std::vector<Step>>();
  steps->push_back([view, service_uri](auto next) {
    view->navigate("service", service_uri, std::move(next));
  });
  steps->push_back([view](auto next) { view->navigate("foreign", kForeignUri, std::move(next)); });
  for (const ResourceCase& row : kResourceCases) {
    steps->push_back([view, service_uri, &row](auto next) {
      const std::wstring key = invoke_key_of(view->document_scripts());
      view->request(row.name, row.method, kEndpoint + std::wstring(row.command),
                    request_headers(row, service_uri, key), row.key == Key::None ? "" : "{}",
                    std::move(next));
    });
  }
  steps->push_back([view](auto next) { view->post(posted_call(41, kWrongKey), std::move(next)); });
  steps->push_back([view](auto next) {
    view->post(posted_call(31, invoke_key_of(view->document_scripts())), std::move(next));
  });
  steps->push_back([](auto) { fact("scenario", "done"); });
  run_from(std::move(steps), 0);
}

}  // namespace keymoor::fake_runtime

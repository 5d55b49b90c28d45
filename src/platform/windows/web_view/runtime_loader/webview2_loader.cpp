#include "platform/windows/web_view/runtime_loader/webview2_loader.h"

#include <windows.h>
#include <unknwn.h>

#include <string>

#include "platform/windows/system/os_error.h"
#include "platform/windows/system/text.h"
#include "platform/windows/web_view/runtime_loader/system_discovery_source.h"

namespace keymoor::platform::windows {
namespace {

constexpr char kCreationExport[] = "CreateWebViewEnvironmentWithOptionsInternal";

// The client library's creation export. Microsoft documents it while warning that it may
// change; its loader calls it after doing the search, the overrides and the data folder
// itself, which is why this loader does them too.
using CreationExport = HRESULT STDAPICALLTYPE(
    bool check_running_instance, int runtime_type, PCWSTR user_data_folder,
    IUnknown* environment_options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

// The runtime types the export knows: 0 installed (evergreen), 1 a fixed-version folder.
int runtime_type(RuntimeSource source) { return source == RuntimeSource::FixedFolder ? 1 : 0; }

}  // namespace

Result<WebViewRuntime> find_webview_runtime() { return find_runtime(system_discovery_source()); }

Status create_environment(const WebViewRuntime& runtime, std::string_view user_data_folder,
                          ICoreWebView2EnvironmentOptions* options,
                          ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  // With the altered search path, the libraries the client library needs are found in its own
  // folder first. It is never freed (see the header); loading it again only counts up.
  HMODULE library = LoadLibraryExW(widen(runtime.client_library).c_str(), nullptr,
                                   LOAD_WITH_ALTERED_SEARCH_PATH);
  if (library == nullptr) {
    const Error reason = last_os_error();
    return fail("could not load the WebView2 Runtime's " + runtime.client_library + ": " +
                reason.message);
  }
  FARPROC found = GetProcAddress(library, kCreationExport);
  if (found == nullptr) {
    return fail("the WebView2 Runtime's " + runtime.client_library + " has no " +
                std::string(kCreationExport));
  }
  auto* create = reinterpret_cast<CreationExport*>(reinterpret_cast<void (*)()>(found));
  const std::wstring folder = widen(user_data_folder_for(runtime, user_data_folder));
  // Every COM interface pointer is also its IUnknown pointer: the options interface derives
  // from IUnknown alone. A running runtime of another version on the same data folder takes
  // the request over (true), as with Microsoft's loader, instead of failing it.
  const HRESULT result =
      create(true, runtime_type(runtime.source), folder.c_str(),
             reinterpret_cast<IUnknown*>(options), handler);
  if (FAILED(result)) {
    return fail("the WebView2 Runtime could not start a web view environment: " +
                hresult_error(result).message);
  }
  return {};
}

}  // namespace keymoor::platform::windows

/*
 * Starts the runtime's environment and makes its asynchronous answer look like a plain return
 * value. COM is set up on the calling thread first, then the options are built and the start is
 * requested; the completion handler fills a shared outcome while this thread waits by running its
 * messages. Each step that fails ends the call with its own error.
 */
#include "platform/windows/web_view/web_view_environment.h"

#include <objbase.h>

#include <memory>
#include <optional>
#include <utility>

#include "platform/windows/system/os_error.h"
#include "platform/windows/system/text.h"
#include "platform/windows/web_view/runtime_loader/runtime_discovery.h"
#include "platform/windows/web_view/runtime_loader/webview2_loader.h"
#include "platform/windows/web_view/runtime_wait.h"
#include "platform/windows/web_view/webview2/environment_options.h"
#include "platform/windows/web_view/webview2/handler.h"
#include "platform/windows/web_view/webview2/handlers.h"

namespace keymoor::platform::windows {

using webview2::ComPtr;

std::wstring user_interface_language() {
  wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
  const LCID language = MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT);
  const int length =
      LCIDToLocaleName(language, name, LOCALE_NAME_MAX_LENGTH, LOCALE_ALLOW_NEUTRAL_NAMES);
  if (length <= 1) return {};
  // The returned length counts the terminating null: "en-US" gives 6, of which 5 characters are
  // kept. Zero means the call failed.
  return std::wstring(name, static_cast<std::size_t>(length - 1));
}

Result<ComPtr<ICoreWebView2Environment>> create_web_view_environment(
    const WebViewRuntime& runtime, std::string_view data_folder,
    const std::function<bool()>& stopping) {
  // Once per thread; a second call answers S_FALSE and is balanced by nothing on purpose: the
  // apartment lasts as long as the process, and so do the web views in it.
  const HRESULT apartment = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  // S_FALSE is a success code and passes; a thread already in a multithreaded apartment fails here
  // with RPC_E_CHANGED_MODE.
  if (FAILED(apartment)) {
    return fail("COM could not start on the main thread: " + hresult_error(apartment).message);
  }
  const std::wstring language = user_interface_language();
  ComPtr<ICoreWebView2EnvironmentOptions> options = webview2::make_environment_options({
      .additional_browser_arguments =
          widen(browser_arguments_for(runtime, kAdditionalBrowserArguments)),
      .language = language.empty() ? std::nullopt : std::optional<std::wstring>(language),
      .target_compatible_browser_version = kTargetCompatibleBrowserVersion,
  });

  struct Outcome {
    // Kept apart from the result, because a failed start must end the wait as well.
    bool answered = false;
    HRESULT result = E_FAIL;
    ComPtr<ICoreWebView2Environment> environment;
  };
  // Shared with the handler: if the wait is given up, a late answer still writes to live memory
  // instead of this function's finished stack frame.
  auto outcome = std::make_shared<Outcome>();
  auto completed =
      webview2::make_handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
          [outcome](HRESULT result, ICoreWebView2Environment* environment) -> HRESULT {
            RuntimeCallbackScope scope;
            outcome->answered = true;
            outcome->result = result;
            outcome->environment = ComPtr<ICoreWebView2Environment>::share(environment);
            return S_OK;
          });
  if (Status started = create_environment(runtime, data_folder, options.get(), completed.get());
      !started) {
    return std::unexpected(started.error());
  }
  if (Status waited = wait_for_runtime([&] { return outcome->answered; }, stopping,
                                       "starting the WebView2 Runtime");
      !waited) {
    return std::unexpected(waited.error());
  }
  // A success code without an environment counts as a failure too, and is reported as E_POINTER.
  if (FAILED(outcome->result) || !outcome->environment) {
    return fail("the WebView2 Runtime could not start a web view environment: " +
                hresult_error(FAILED(outcome->result) ? outcome->result : E_POINTER).message);
  }
  return std::move(outcome->environment);
}

}  // namespace keymoor::platform::windows

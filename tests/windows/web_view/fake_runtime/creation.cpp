// The creation export the program's loader calls in EmbeddedBrowserWebView.dll: it records what
// the shell asked for (the arguments, the environment options, the calling thread's apartment)
// and answers with the fake environment later, from the calling thread's message loop.
#include <objbase.h>

#include <string>

#include "calls.h"
#include "environment.h"
#include "fact_log.h"
#include "later.h"
#include "platform/windows/web_view/webview2/task_text.h"
#include "text.h"

namespace keymoor::fake_runtime {
namespace {

using platform::windows::webview2::ComPtr;
using platform::windows::webview2::TaskText;

std::string apartment_text() {
  APTTYPE type{};
  APTTYPEQUALIFIER qualifier{};
  if (FAILED(CoGetApartmentType(&type, &qualifier))) return "none";
  switch (type) {
    case APTTYPE_STA:
    case APTTYPE_MAINSTA: return "sta";
    case APTTYPE_MTA: return "mta";
    default: return "other";
  }
}

// One option as the shell's object answers it: "(null)" for an absent value, which is not
// the same as an empty one.
template <class Getter>
void record_text_option(const char* key, ICoreWebView2EnvironmentOptions* options, Getter get) {
  TaskText value;
  const HRESULT result = (options->*get)(value.put());
  if (FAILED(result)) {
    fact(key, "failed");
    return;
  }
  fact(key, value.get() == nullptr ? std::string("(null)") : utf8(value.view()));
}

void record_options(IUnknown* given) {
  if (given == nullptr) {
    fact("options", "none");
    return;
  }
  ComPtr<ICoreWebView2EnvironmentOptions> options =
      ComPtr<IUnknown>::share(given).as<ICoreWebView2EnvironmentOptions>();
  if (!options) {
    fact("options", "not ICoreWebView2EnvironmentOptions");
    return;
  }
  record_text_option("options.additional_browser_arguments", options.get(),
                     &ICoreWebView2EnvironmentOptions::get_AdditionalBrowserArguments);
  record_text_option("options.language", options.get(),
                     &ICoreWebView2EnvironmentOptions::get_Language);
  record_text_option("options.target_compatible_browser_version", options.get(),
                     &ICoreWebView2EnvironmentOptions::get_TargetCompatibleBrowserVersion);
  BOOL single_sign_on = FALSE;
  if (SUCCEEDED(options->get_AllowSingleSignOnUsingOSPrimaryAccount(&single_sign_on))) {
    fact("options.allow_single_sign_on", single_sign_on);
  }
}

}  // namespace
}  // namespace keymoor::fake_runtime

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE CreateWebViewEnvironmentWithOptionsInternal(
    bool check_running_instance, int runtime_type, PCWSTR user_data_folder,
    IUnknown* environment_options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  using namespace keymoor::fake_runtime;
  // The thread that creates the environment is the one everything else must happen on.
  if (!bind_ui_thread()) return E_FAIL;
  // A new browser, after one that ended: the objects of the old one were closed.
  mark_reopened();
  call("CreateWebViewEnvironmentWithOptionsInternal");
  static int made = 0;
  fact("environment.created", ++made);
  fact("create.check_running_instance", check_running_instance ? 1 : 0);
  fact("create.runtime_type", runtime_type);
  fact("create.user_data_folder", utf8(user_data_folder));
  fact("create.apartment", apartment_text());
  record_options(environment_options);
  if (handler == nullptr) return E_POINTER;
  later([done = ComPtr<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>::share(handler)] {
    (void)done->Invoke(S_OK, make_environment().get());
  });
  return S_OK;
}

// Stands in for the web view runtime's client library (EmbeddedBrowserWebView.dll) in the
// loader test: its creation export records its arguments and starts nothing. It answers with
// the HRESULT in FAKE_CLIENT_LIBRARY_RESULT (hexadecimal) when that variable is set, else S_OK.
#include <windows.h>

#include <cwchar>

#include "fake_client_library.h"

namespace {
RecordedCreation recorded{};
}

extern "C" __declspec(dllexport) HRESULT __stdcall CreateWebViewEnvironmentWithOptionsInternal(
    bool check_running_instance, int runtime_type, PCWSTR user_data_folder,
    IUnknown* environment_options, void* handler) {
  ++recorded.calls;
  recorded.check_running_instance = check_running_instance ? 1 : 0;
  recorded.runtime_type = runtime_type;
  std::wcsncpy(recorded.user_data_folder, user_data_folder != nullptr ? user_data_folder : L"(null)",
               1023);
  recorded.environment_options = environment_options;
  recorded.handler = handler;
  wchar_t result[32] = {};
  if (GetEnvironmentVariableW(L"FAKE_CLIENT_LIBRARY_RESULT", result, 32) > 0) {
    return static_cast<HRESULT>(std::wcstoul(result, nullptr, 16));
  }
  return S_OK;
}

extern "C" __declspec(dllexport) const RecordedCreation* __stdcall recorded_creation() {
  return &recorded;
}

/*
 * Turns the test's switches into the trouble due at this moment: a navigation error, process
 * failures or a hang after a load, or a key press. Each function keeps its switch and its progress
 * in function statics, so the environment is read once, at the first call, and changing it later
 * has no effect. A call made just to look can use up the answer, so callers ask only when the
 * event really happens.
 */
#include "page_trouble.h"

#include <string>

#include "text.h"

namespace keymoor::fake_runtime {

std::optional<COREWEBVIEW2_WEB_ERROR_STATUS> next_navigation_error() {
  static const std::wstring wanted = environment_text(L"KEYMOOR_FAKE_RUNTIME_NAVIGATION_ERROR");
  // With "12:2" the text after the colon gives two failures, and the stoi below stops at the colon
  // and yields status 12. "12" alone gives one failure.
  static int left = [] {
    if (wanted.empty()) return 0;
    const std::size_t colon = wanted.find(L':');
    return colon == std::wstring::npos ? 1 : std::stoi(wanted.substr(colon + 1));
  }();
  if (left == 0) return std::nullopt;
  --left;
  return static_cast<COREWEBVIEW2_WEB_ERROR_STATUS>(std::stoi(wanted));
}

AfterLoad after_service_load(std::vector<COREWEBVIEW2_PROCESS_FAILED_KIND>& failures) {
  static const std::wstring wanted = environment_text(L"KEYMOOR_FAKE_RUNTIME_PROCESS_FAILED");
  static int loads = 0;
  ++loads;
  // The caller's vector may hold older entries; it is emptied first because its emptiness decides
  // between Nothing and Fail at the end.
  failures.clear();
  if (wanted == L"render" && loads == 1) {
    failures = {COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED};
  } else if (wanted == L"render3" && loads <= 3) {
    failures = {COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED};
  } else if (wanted == L"browser" && loads == 1) {
    failures = {COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED};
  } else if (wanted == L"others" && loads == 1) {
    failures = {COREWEBVIEW2_PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED,
                COREWEBVIEW2_PROCESS_FAILED_KIND_UTILITY_PROCESS_EXITED,
                COREWEBVIEW2_PROCESS_FAILED_KIND_SANDBOX_HELPER_PROCESS_EXITED,
                COREWEBVIEW2_PROCESS_FAILED_KIND_GPU_PROCESS_EXITED,
                COREWEBVIEW2_PROCESS_FAILED_KIND_PPAPI_PLUGIN_PROCESS_EXITED,
                COREWEBVIEW2_PROCESS_FAILED_KIND_PPAPI_BROKER_PROCESS_EXITED,
                COREWEBVIEW2_PROCESS_FAILED_KIND_UNKNOWN_PROCESS_EXITED,
                static_cast<COREWEBVIEW2_PROCESS_FAILED_KIND>(42)};  // a kind not named yet
  } else if (wanted == L"unresponsive" && loads == 1) {
    return AfterLoad::Hang;
  }
  return failures.empty() ? AfterLoad::Nothing : AfterLoad::Fail;
}

std::optional<UINT> key_on_own_page() {
  static const std::wstring wanted = environment_text(L"KEYMOOR_FAKE_RUNTIME_KEY");
  static bool pressed = false;
  if (pressed || wanted != L"F5") return std::nullopt;
  pressed = true;
  return VK_F5;
}

}  // namespace keymoor::fake_runtime

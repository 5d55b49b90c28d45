/*
 * Holds the browser's start options in a reference-counted object that the runtime queries through
 * COM getters. The string getters all go through get_text and the string setters through put_text,
 * so null pointers and failed allocations are treated alike for each option.
 * make_environment_options moves the values in and returns the first reference.
 */
#include "platform/windows/web_view/webview2/environment_options.h"

#include <new>
#include <utility>

#include "platform/windows/web_view/webview2/com_object.h"
#include "platform/windows/web_view/webview2/task_text.h"

namespace keymoor::platform::windows::webview2 {
namespace {

HRESULT get_text(const std::optional<std::wstring>& value, LPWSTR* out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (!value) return S_OK;
  *out = task_text_copy(*value);
  // An absent value has already returned above, so a null here is taken as a failed allocation,
  // not as "no value".
  return *out == nullptr ? E_OUTOFMEMORY : S_OK;
}

// The runtime's string is only valid during the call, hence the copy.
HRESULT put_text(std::optional<std::wstring>& value, LPCWSTR text) {
  // Copying the text may throw, and an exception must not cross a COM call into the runtime, so it
  // becomes an HRESULT.
  try {
    if (text == nullptr) {
      value.reset();
    } else {
      // emplace drops the old text before it builds the new one: if the copy fails, the value is
      // left absent, not unchanged.
      value.emplace(text);
    }
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

class EnvironmentOptions final
    : public ComObject<EnvironmentOptions, ICoreWebView2EnvironmentOptions> {
 public:
  explicit EnvironmentOptions(EnvironmentOptionValues values) : values_(std::move(values)) {}

  // ICoreWebView2EnvironmentOptions
  HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override {
    return get_text(values_.additional_browser_arguments, value);
  }
  HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) override {
    return put_text(values_.additional_browser_arguments, value);
  }
  HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override {
    return get_text(values_.language, value);
  }
  HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) override {
    return put_text(values_.language, value);
  }
  HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override {
    return get_text(values_.target_compatible_browser_version, value);
  }
  HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) override {
    return put_text(values_.target_compatible_browser_version, value);
  }
  HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) override {
    if (allow == nullptr) return E_POINTER;
    *allow = values_.allow_single_sign_on_using_os_primary_account ? TRUE : FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) override {
    // Any nonzero BOOL counts as true: a 2 put here is read back as TRUE, which is 1.
    values_.allow_single_sign_on_using_os_primary_account = allow != FALSE;
    return S_OK;
  }

 private:
  friend class ComObject<EnvironmentOptions, ICoreWebView2EnvironmentOptions>;
  ~EnvironmentOptions() = default;  // only Release deletes it

  EnvironmentOptionValues values_;
};

}  // namespace

ComPtr<ICoreWebView2EnvironmentOptions> make_environment_options(EnvironmentOptionValues values) {
  // adopt, not share: the object starts with a count of one, and sharing would raise it to two,
  // leaving one reference that nobody releases.
  return ComPtr<ICoreWebView2EnvironmentOptions>::adopt(new EnvironmentOptions(std::move(values)));
}

}  // namespace keymoor::platform::windows::webview2

/*
 * Stands in for the web view's settings object and remembers what the shell switches on or off.
 * One macro generates a getter and setter pair for each boolean setting, and all the pairs share
 * one map keyed by the setting's name. A setter records the value as a fact and stores it, and the
 * getter reads it back from the map. Members that have no pair here are left to the Defaults_
 * layers.
 */
#include "settings.h"

#include <map>
#include <string>

#include "calls.h"
#include "defaults.h"
#include "fact_log.h"

namespace keymoor::fake_runtime {
namespace {

using platform::windows::webview2::ComPtr;

// A boolean setting: its setter records the value, its getter answers it; a value never set
// reads as on, which no check relies on.
#define KEYMOOR_FAKE_FLAG(Interface, name)                     \
  HRESULT STDMETHODCALLTYPE get_##name(BOOL* value) override { \
    call(#Interface "::get_" #name);                           \
    if (value == nullptr) return E_POINTER;                    \
    const auto found = flags_.find(#name);                     \
    *value = found == flags_.end() ? TRUE : found->second;     \
    return S_OK;                                               \
  }                                                            \
  HRESULT STDMETHODCALLTYPE put_##name(BOOL value) override {  \
    call(#Interface "::put_" #name);                           \
    fact("setting." #name, value);                             \
    flags_[#name] = value;                                     \
    return S_OK;                                               \
  }

// The Defaults_ layers wrap one another around FakeObject, one for each settings interface, and
// the pairs below override what they supply.
class FakeSettings final
    : public Defaults_ICoreWebView2Settings6<Defaults_ICoreWebView2Settings5<
          Defaults_ICoreWebView2Settings4<Defaults_ICoreWebView2Settings3<
              Defaults_ICoreWebView2Settings2<Defaults_ICoreWebView2Settings<
                  FakeObject<FakeSettings, ICoreWebView2Settings6, ICoreWebView2Settings,
                             ICoreWebView2Settings2, ICoreWebView2Settings3, ICoreWebView2Settings4,
                             ICoreWebView2Settings5>>>>>>> {
 public:
  // For example, put_AreDevToolsEnabled(FALSE) records "setting.AreDevToolsEnabled" with 0 and
  // stores 0 under "AreDevToolsEnabled", which the getter then returns. The interface argument
  // appears only in the recorded call, while override makes the compiler reject a setting name
  // that no base declares.
  KEYMOOR_FAKE_FLAG(ICoreWebView2Settings, IsScriptEnabled)
  KEYMOOR_FAKE_FLAG(ICoreWebView2Settings, IsWebMessageEnabled)
  KEYMOOR_FAKE_FLAG(ICoreWebView2Settings, AreDefaultScriptDialogsEnabled)
  KEYMOOR_FAKE_FLAG(ICoreWebView2Settings, IsStatusBarEnabled)
  KEYMOOR_FAKE_FLAG(ICoreWebView2Settings, AreDevToolsEnabled)
  KEYMOOR_FAKE_FLAG(ICoreWebView2Settings, AreDefaultContextMenusEnabled)
  KEYMOOR_FAKE_FLAG(ICoreWebView2Settings, AreHostObjectsAllowed)
  KEYMOOR_FAKE_FLAG(ICoreWebView2Settings, IsZoomControlEnabled)
  KEYMOOR_FAKE_FLAG(ICoreWebView2Settings, IsBuiltInErrorPageEnabled)
  KEYMOOR_FAKE_FLAG(ICoreWebView2Settings3, AreBrowserAcceleratorKeysEnabled)
  KEYMOOR_FAKE_FLAG(ICoreWebView2Settings4, IsPasswordAutosaveEnabled)
  KEYMOOR_FAKE_FLAG(ICoreWebView2Settings4, IsGeneralAutofillEnabled)
  KEYMOOR_FAKE_FLAG(ICoreWebView2Settings5, IsPinchZoomEnabled)
  KEYMOOR_FAKE_FLAG(ICoreWebView2Settings6, IsSwipeNavigationEnabled)

 private:
  // The list must match the base's interfaces in number and order: a different list names a
  // different template class, which could not reach the private destructor.
  friend class ComObject<FakeSettings, ICoreWebView2Settings6, ICoreWebView2Settings,
                         ICoreWebView2Settings2, ICoreWebView2Settings3, ICoreWebView2Settings4,
                         ICoreWebView2Settings5>;
  ~FakeSettings() = default;

  // std::less<> lets find compare the literal name directly, without building a std::string for
  // each lookup.
  std::map<std::string, BOOL, std::less<>> flags_;
};

#undef KEYMOOR_FAKE_FLAG

}  // namespace

ComPtr<ICoreWebView2Settings> make_settings() {
  return ComPtr<ICoreWebView2Settings>::adopt(new FakeSettings());
}

}  // namespace keymoor::fake_runtime

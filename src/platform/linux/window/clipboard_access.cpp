#include "platform/linux/window/clipboard_access.h"

#include <cstring>

namespace keymoor::platform::gtk {
namespace {

// The engine's feature of that identifier, or nothing where it has none; the list lives as
// long as the process.
WebKitFeature* feature(const char* identifier) {
  static WebKitFeatureList* const all = webkit_settings_get_all_features();
  const gsize count = webkit_feature_list_get_length(all);
  for (gsize i = 0; i < count; ++i) {
    WebKitFeature* candidate = webkit_feature_list_get(all, i);
    if (std::strcmp(webkit_feature_get_identifier(candidate), identifier) == 0) return candidate;
  }
  return nullptr;
}

}  // namespace

void allow_clipboard_writes(WebKitWebView* view, bool writes) {
  static WebKitFeature* const access = feature("JavaScriptCanAccessClipboard");
  static WebKitFeature* const paste = feature("DOMPasteAllowed");
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  // Without a paste feature to keep off, writes stay as the engine has them: off.
  if (access == nullptr || paste == nullptr) return;
  webkit_settings_set_feature_enabled(settings, paste, FALSE);
  if (webkit_settings_get_feature_enabled(settings, access) != (writes ? TRUE : FALSE)) {
    webkit_settings_set_feature_enabled(settings, access, writes ? TRUE : FALSE);
  }
}

}  // namespace keymoor::platform::gtk

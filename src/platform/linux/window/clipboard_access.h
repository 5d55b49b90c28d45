#pragma once

#include <webkit2/webkit2.h>

namespace keymoor::platform::gtk {

// Whether the view's pages may write the clipboard without a fresh gesture: a vault copies a
// secret on a click and clears it by itself later ("copy, clear in 30 s"), as the Windows engine
// lets a focused page do. The engine's switch for it is its clipboard-access feature; the
// toolkit's own setting of that name also turns on DOM paste, which lets any script of any
// frame read the clipboard, so the two features are set apart: writes as `writes`, DOM paste
// always off. Reading the clipboard then still needs the user's own paste.
void allow_clipboard_writes(WebKitWebView* view, bool writes);

}  // namespace keymoor::platform::gtk

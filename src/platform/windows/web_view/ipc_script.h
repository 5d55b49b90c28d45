#pragma once

#include <string_view>

namespace keymoor::platform::windows {

// window.ipc for the top-level document: a frozen object whose postMessage hands its text to the
// shell. The runtime's channel is captured before any page script runs, so a page cannot
// redirect it by replacing window.chrome afterwards.
inline constexpr std::string_view kIpcScript = R"js(  (function () {
    var webview = window.chrome && window.chrome.webview;
    if (!webview || typeof webview.postMessage !== 'function') return;
    var post = webview.postMessage;
    var apply = Reflect.apply;
    Object.defineProperty(window, 'ipc', {
      value: Object.freeze({
        postMessage: function (message) { apply(post, webview, [message]); }
      }),
      enumerable: false,
      writable: false,
      configurable: false
    });
  })();
)js";

}  // namespace keymoor::platform::windows

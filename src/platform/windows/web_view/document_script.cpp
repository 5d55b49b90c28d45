#include "platform/windows/web_view/document_script.h"

#include <string_view>

namespace keymoor::platform::windows {
namespace {

constexpr std::string_view kOpening = "(function () {\n  if (window !== window.top) return;\n";

// window.ipc for the top-level document: a frozen object whose postMessage hands its text to the
// shell. The runtime's channel is captured before any page script runs, so a page cannot
// redirect it by replacing window.chrome afterwards.
constexpr std::string_view kIpc = R"js(  (function () {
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

constexpr std::string_view kEntryOpening = "  try {\n";
// What a failing entry leaves is what a separate script's failure would: a line in the console.
constexpr std::string_view kEntryClosing = "\n  } catch (error) { console.error(error); }\n";
constexpr std::string_view kClosing = "})();\n";

}  // namespace

std::string document_start_script(std::span<const std::string> scripts) {
  std::size_t size = kOpening.size() + kIpc.size() + kClosing.size();
  for (const std::string& script : scripts) {
    size += kEntryOpening.size() + script.size() + kEntryClosing.size();
  }
  std::string out;
  out.reserve(size);
  out += kOpening;
  out += kIpc;
  for (const std::string& script : scripts) {
    out += kEntryOpening;
    out += script;
    out += kEntryClosing;
  }
  out += kClosing;
  return out;
}

}  // namespace keymoor::platform::windows

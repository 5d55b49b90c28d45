#pragma once

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "fact_log.h"
#include "platform/windows/web_view/webview2/com_ptr.h"
#include "platform/windows/web_view/webview2/types.h"

namespace keymoor::fake_runtime {

// A token no other registration of this process has had, so that a token handed to the wrong
// remove_ is caught.
long long next_registration_token();

// The handlers of one event, as add_ and remove_ keep them: each holds a reference until it is
// removed or the controller closes. The event name is what a breach of the rules is reported by.
template <class Handler>
class EventHandlers {
 public:
  explicit EventHandlers(const char* event) : event_(event) {}

  HRESULT add(Handler* handler, EventRegistrationToken* token) {
    if (handler == nullptr || token == nullptr) return E_POINTER;
    token->value = next_registration_token();
    held_.emplace_back(token->value, platform::windows::webview2::ComPtr<Handler>::share(handler));
    return S_OK;
  }

  HRESULT remove(EventRegistrationToken token) {
    for (auto it = held_.begin(); it != held_.end(); ++it) {
      if (it->first == token.value) {
        held_.erase(it);
        return S_OK;
      }
    }
    fact("breach", "remove_" + std::string(event_) + " with a token add_" + event_ + " never gave");
    return E_INVALIDARG;
  }

  // The handlers now, each with a reference of its own: a handler may remove itself, or
  // another one, while it runs.
  std::vector<platform::windows::webview2::ComPtr<Handler>> now() const {
    std::vector<platform::windows::webview2::ComPtr<Handler>> out;
    for (const auto& held : held_) out.push_back(held.second);
    return out;
  }

  void clear() { held_.clear(); }

 private:
  const char* event_;
  std::vector<std::pair<long long, platform::windows::webview2::ComPtr<Handler>>> held_;
};

}  // namespace keymoor::fake_runtime

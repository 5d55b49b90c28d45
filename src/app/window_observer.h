#pragma once

#include <string_view>

#include "bridge/document.h"
#include "platform/shell.h"

namespace keymoor::app {

// Told of every window's life by the application, on the main thread: the event system.
class WindowObserver {
 public:
  virtual ~WindowObserver() = default;

  // A window and its web view were registered.
  virtual void window_created(std::string_view label) = 0;
  virtual void webview_created(std::string_view label) = 0;
  // Whether a user close of the window is kept from happening.
  virtual bool keeps_open(std::string_view label) const = 0;
  // A native window event, after the close decision and before a destroyed window goes.
  virtual void window_event(std::string_view label, const platform::WindowEvent& event) = 0;
  // A new document committed in the web view `document.label`; the listeners that its earlier
  // documents registered are of no more use.
  virtual void document_committed(const bridge::DocumentRef& document) = 0;
};

}  // namespace keymoor::app

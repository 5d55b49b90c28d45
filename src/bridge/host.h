#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "bridge/scripts/page_scripts.h"
#include "platform/shell.h"
#include "support/url.h"

namespace keymoor::bridge {

// What the bridge needs of the running application, which owns the bridge and outlives it.
class Host {
 public:
  // Any thread. The process's invoke key; never logged.
  virtual const std::string& invoke_key() const = 0;
  // Main thread. Whether a web view with this label exists.
  virtual bool has_webview(std::string_view label) const = 0;
  // Any thread. Runs the script in the labelled web view's top-level document, on the main
  // thread; a web view that is gone by then is skipped.
  virtual void evaluate_script(std::string label, std::string script) = 0;

 protected:
  ~Host() = default;
};

// The fixed facts the bridge is built from, read once at start-up.
struct Settings {
  platform::ProtocolAddressing addressing;
  url::Url frontend_location;  // the base of the application's own (local) pages
  PrototypeFreeze prototype_freeze = PrototypeFreeze::Off;
  // The plug-ins' page scripts in registration order; empty ones are skipped.
  std::vector<std::string> plugin_scripts;
};

}  // namespace keymoor::bridge

#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/document.h"
#include "bridge/page_limits.h"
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
  // Any thread. The generation of the document the labelled web view shows (see DocumentRef).
  virtual std::uint64_t document_generation(std::string_view label) const = 0;
  // Any thread. Runs the script in that document, on the main thread; when by then the web
  // view is gone or shows a later document, the script is dropped unrun.
  virtual void evaluate_script(DocumentRef document, std::string script) = 0;

  // Any thread. The limits on what the labelled web view's pages hold; null when there is no
  // such web view.
  virtual std::shared_ptr<PageLimits> page_limits(std::string_view label) const = 0;

  // Any thread. The document the labelled web view shows now.
  DocumentRef current_document(std::string_view label) const {
    return {std::string(label), document_generation(label)};
  }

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

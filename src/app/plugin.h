#pragma once

#include <functional>
#include <string>

#include "support/error.h"

namespace keymoor::app {

class Application;

// A named unit of the shell: its page script and its setup action (its page commands are
// registered with the bridge).
struct Plugin {
  std::string name;
  std::string page_script;  // empty when the plug-in gives pages nothing
  std::function<Status(Application&)> initialize;
};

}  // namespace keymoor::app

/*
 * Describes the shell plug-in to the application: its name, an owned copy of the embedded page
 * script, and the set-up function that initialization runs.
 */
#include "plugins/shell/shell_plugin.h"

#include <string_view>

#include "plugins/shell/open_command.h"

namespace keymoor::embedded {
extern const std::string_view page_shell_link_js;
}  // namespace keymoor::embedded

namespace keymoor::plugins {

std::string shell_page_script() { return std::string(embedded::page_shell_link_js); }

app::Plugin shell_plugin() {
  return {.name = "shell", .page_script = shell_page_script(), .initialize = set_up_shell_plugin};
}

}  // namespace keymoor::plugins

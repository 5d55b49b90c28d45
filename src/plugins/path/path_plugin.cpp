/*
 * Assembles the plug-in record that gives pages this build's path rules. The style is fixed at
 * compile time and yields the separator and delimiter rendered into the page script, while the
 * commands wait for the initialize callback, which adds them to the application's bridge.
 */
#include "plugins/path/path_plugin.h"

#include <array>

#include "app/application.h"
#include "bridge/bridge.h"
#include "bridge/scripts/script_template.h"
#include "plugins/path/path_commands.h"
#include "plugins/path/path_rules.h"

namespace keymoor::embedded {
extern const std::string_view page_path_plugin_js;
}  // namespace keymoor::embedded

namespace keymoor::plugins {

std::string path_page_script(std::string_view separator, std::string_view delimiter) {
  const std::string sep = bridge::template_text(separator);
  const std::string list = bridge::template_text(delimiter);
  const std::array fills{bridge::TemplateFill{"sep", sep}, bridge::TemplateFill{"delimiter", list}};
  return bridge::render_template(embedded::page_path_plugin_js, fills);
}

app::Plugin path_plugin() {
  // The page must split and join paths as the commands write them on this build.
  constexpr PathStyle style = native_path_style();
  // On Windows the script is given "\" and ";", on other builds "/" and ":".
  return {.name = "path",
          .page_script = path_page_script(path_separator(style), path_delimiter(style)),
          .initialize = [](app::Application& application) -> Status {
            register_path_commands(application.bridge()->commands(), application);
            return {};
          }};
}

}  // namespace keymoor::plugins

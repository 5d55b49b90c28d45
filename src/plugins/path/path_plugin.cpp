#include "plugins/path/path_plugin.h"

#include <array>

#include "bridge/scripts/script_template.h"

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
  return {.name = "path", .page_script = path_page_script(), .initialize = {}};
}

}  // namespace keymoor::plugins

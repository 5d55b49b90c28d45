// Prints the bridge bootstrap, with the plug-in page scripts of the shell in registration order,
// as a JSON array of script texts, for the page-script tests that run under node.
//   render_page_scripts <os name> <scheme> <invoke key> <window label> <webview label> <on|off>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge/scripts/page_scripts.h"
#include "plugins/event/event_plugin.h"
#include "plugins/path/path_plugin.h"
#include "plugins/shell/shell_plugin.h"
#include "plugins/window/window_plugin.h"

int main(int argc, char** argv) {
  if (argc != 7) {
    std::cerr << "usage: render_page_scripts <os name> <scheme> <invoke key> <window label> "
                 "<webview label> <on|off>\n";
    return 2;
  }
  namespace bridge = keymoor::bridge;
  namespace plugins = keymoor::plugins;
  const std::vector<std::string> scripts = {
      plugins::shell_page_script(), plugins::path_page_script(), plugins::event_page_script(),
      plugins::window_page_script()};
  bridge::BootstrapValues values{
      .os_name = argv[1],
      .protocol_scheme = argv[2],
      .invoke_key = argv[3],
      .window_label = argv[4],
      .webview_label = argv[5],
      .prototype_freeze = std::string_view(argv[6]) == "on" ? bridge::PrototypeFreeze::On
                                                            : bridge::PrototypeFreeze::Off,
      .plugin_scripts = {}};
  for (const std::string& script : scripts) values.plugin_scripts.push_back(script);
  std::cout << nlohmann::json(bridge::bridge_bootstrap(values)).dump() << '\n';
  return 0;
}

// Prints the bridge bootstrap, with the plug-in page scripts of the shell in registration order,
// as a JSON array of script texts, for the page-script tests that run under node.
//   render_page_scripts <os name> <scheme> <invoke key> <window label> <webview label> <on|off>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge/page_scripts.h"

int main(int argc, char** argv) {
  if (argc != 7) {
    std::cerr << "usage: render_page_scripts <os name> <scheme> <invoke key> <window label> "
                 "<webview label> <on|off>\n";
    return 2;
  }
  namespace bridge = keymoor::bridge;
  const std::vector<std::string> plugins = {bridge::shell_page_script(),
                                            bridge::path_page_script(),
                                            bridge::event_page_script(),
                                            bridge::window_page_script()};
  bridge::BootstrapValues values{
      .os_name = argv[1],
      .protocol_scheme = argv[2],
      .invoke_key = argv[3],
      .window_label = argv[4],
      .webview_label = argv[5],
      .prototype_freeze = std::string_view(argv[6]) == "on" ? bridge::PrototypeFreeze::On
                                                            : bridge::PrototypeFreeze::Off,
      .plugin_scripts = {}};
  for (const std::string& script : plugins) values.plugin_scripts.push_back(script);
  std::cout << nlohmann::json(bridge::bridge_bootstrap(values)).dump() << '\n';
  return 0;
}

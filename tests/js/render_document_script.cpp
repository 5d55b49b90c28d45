// Prints the Windows web view's document-start script made from the scripts given as a JSON
// array of texts on standard input, for the tests that run it under node.
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/windows/web_view/document_script.h"

int main() {
  const std::string input(std::istreambuf_iterator<char>(std::cin), {});
  const nlohmann::json parsed = nlohmann::json::parse(input, nullptr, false);
  if (!parsed.is_array()) {
    std::cerr << "usage: render_document_script < <JSON array of script texts>\n";
    return 2;
  }
  std::vector<std::string> scripts;
  for (const auto& script : parsed) {
    if (!script.is_string()) return 2;
    scripts.push_back(script.get<std::string>());
  }
  std::cout << keymoor::platform::windows::document_start_script(scripts);
  return 0;
}

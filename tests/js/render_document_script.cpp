// Prints the Windows web view's document-start script for documents of the origin given as the
// argument, made from the scripts given as a JSON array of texts on standard input, for the
// tests that run it under node.
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/document_script.h"
#include "platform/windows/web_view/ipc_script.h"

int main(int argc, char** argv) {
  const std::string input(std::istreambuf_iterator<char>(std::cin), {});
  const nlohmann::json parsed = nlohmann::json::parse(input, nullptr, false);
  if (!parsed.is_array()) {
    std::cerr << "usage: render_document_script [origin] < <JSON array of script texts>\n";
    return 2;
  }
  std::vector<std::string> scripts;
  for (const auto& script : parsed) {
    if (!script.is_string()) return 2;
    scripts.push_back(script.get<std::string>());
  }
  const std::string origin = argc > 1 ? argv[1] : "https://keymoor.example";
  std::cout << keymoor::platform::document_start_script(
      origin, keymoor::platform::windows::kIpcScript, scripts);
  return 0;
}

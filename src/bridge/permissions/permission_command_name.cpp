/*
 * Splits the command name sent by a page into plug-in and command, and words the two error
 * answers.
 */
#include "bridge/permissions/permission_command_name.h"

namespace keymoor::bridge {

CommandName CommandName::parse(std::string_view name) {
  constexpr std::string_view prefix = "plugin:";
  // Starts out as an application command, the final result when the prefix is absent.
  CommandName result{std::string(name), {}, std::string(name), false};
  if (!name.starts_with(prefix)) return result;
  std::string_view rest = name.substr(prefix.size());
  const std::size_t bar = rest.find('|');
  result.is_plugin_command = true;
  result.plugin = std::string(rest.substr(0, bar));
  if (bar == std::string_view::npos) {
    result.command.clear();
  } else {
    std::string_view command = rest.substr(bar + 1);
    // Without a second bar, find gives npos and substr takes everything: "plugin:window|close|x"
    // and "plugin:window|close" both yield "close".
    result.command = std::string(command.substr(0, command.find('|')));
  }
  return result;
}

std::string CommandName::not_found_text() const { return "Command " + command + " not found"; }

std::string not_allowed_text(std::string_view full_name) {
  return "Command " + std::string(full_name) + " not allowed by ACL";
}

}  // namespace keymoor::bridge

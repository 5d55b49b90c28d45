#pragma once

#include <string>
#include <string_view>

// How a command name splits into a plug-in and a command, and the texts that name it.
namespace keymoor::bridge {

// "plugin:" + plug-in + "|" + command names a plug-in command; any other text names one of
// the application's own commands.
struct CommandName {
  std::string full;     // as the page sent it; the permission table is keyed by this
  std::string plugin;   // the plug-in name; empty for an application command
  std::string command;  // the command piece of a plug-in command, the whole name otherwise
  bool is_plugin_command = false;

  // Splits after "plugin:" at the first "|"; without a "|" the command piece is empty, and
  // anything after a second "|" is dropped from it (the table lookup still sees `full`).
  static CommandName parse(std::string_view name);

  // "Command " + command + " not found": the answer when no handler takes the command.
  std::string not_found_text() const;
};

// "Command " + the full name + " not allowed by ACL": the refusal of the permission check.
std::string not_allowed_text(std::string_view full_name);

}  // namespace keymoor::bridge

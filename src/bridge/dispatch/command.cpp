/*
 * Keeps command handlers by full name, where a later registration under the same name replaces the
 * earlier one.
 */
#include "bridge/dispatch/command.h"

#include <utility>

namespace keymoor::bridge {

void CommandRegistry::add(std::string full_name, CommandHandler handler) {
  handlers_.insert_or_assign(std::move(full_name), std::move(handler));
}

const CommandHandler* CommandRegistry::find(std::string_view full_name) const {
  // The map's transparent comparator lets the view be looked up without building a string.
  auto it = handlers_.find(full_name);
  return it == handlers_.end() ? nullptr : &it->second;
}

}  // namespace keymoor::bridge

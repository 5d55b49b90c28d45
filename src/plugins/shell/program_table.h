#pragma once

#include <optional>
#include <string_view>

// The programs a page may name as `with` for "plugin:shell|open".
namespace keymoor::plugins {

// The program handed to the named-program launch for a page's `with` value, compared after
// ASCII lower-casing ("Google Chrome" gives "google-chrome"); nullopt for a value outside the
// table. The table is the same on every system: a name that the system does not know simply
// fails to launch.
std::optional<std::string_view> program_for(std::string_view with);

}  // namespace keymoor::plugins

#pragma once

#include <iosfwd>
#include <string_view>

#include "platform/shell.h"

namespace keymoor::startup {

// The folders where web views keep what the service's pages store: the application's local
// data folder (the one a page is told for base directory 15) and the identifier's folder in
// the user's cache folder. Fails when the shell cannot tell either base folder.
Result<platform::WebDataFolders> web_data_folders(const platform::Shell& shell,
                                                  std::string_view identifier);

// Gives the shell those folders; call before the first window. Never fatal: a user without
// them can still sign in, only not stay signed in, so the reason goes to `err` in one line and
// web views keep their pages' state for this run alone.
void keep_web_data(platform::Shell& shell, std::string_view identifier, std::ostream& err);

}  // namespace keymoor::startup

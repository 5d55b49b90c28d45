/*
 * Joins the folder of the executable with the shipped runtime folder when the installation asks
 * for a fixed runtime.
 */
#include "main/runtime_folder.h"

#include <filesystem>

namespace keymoor::startup {

std::optional<std::string> fixed_runtime_folder(const app::WebviewInstall& install,
                                                const Result<std::string>& executable_path) {
  if (install.mode != app::WebviewInstall::Mode::FixedRuntime || !executable_path)
    return std::nullopt;
  std::filesystem::path folder = std::filesystem::path(*executable_path).parent_path();
  // A bare file name has no parent; joining anyway would give a path relative to the current
  // directory.
  if (folder.empty()) return std::nullopt;
  return (folder / install.fixed_runtime_folder).string();
}

}  // namespace keymoor::startup

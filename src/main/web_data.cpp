#include "main/web_data.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>

#include "plugins/path/base_directory.h"

namespace keymoor::startup {
namespace {

// The application's local data folder, as the path commands name it.
constexpr std::uint32_t local_application_data_code = 15;

}  // namespace

// Builds before this one let the engine choose, and it chose folders named after the program
// (~/.local/share/keymoor, ~/.cache/keymoor). Those are left as they are, neither read nor
// moved: they never held the cookies, so the service's sign-in is not in them, and an older
// build may still be running on them. The pages start afresh in the identifier's folders.
Result<platform::WebDataFolders> web_data_folders(const platform::Shell& shell,
                                                  std::string_view identifier) {
  // Code 15 has a folder under every convention.
  const plugins::BaseDirectory local = *plugins::base_directory_folder(local_application_data_code);
  Result<std::string> data = plugins::base_directory_path(shell, identifier, local);
  if (!data) return fail("the user's data folder is unknown");
  // The cache has no base directory code: Windows keeps it inside the data folder.
  Result<std::string> cache = plugins::base_directory_path(
      shell, identifier, plugins::ApplicationFolder{platform::KnownFolder::Cache, {}});
  if (!cache) return fail("the user's cache folder is unknown");
  return platform::WebDataFolders{.data = std::move(*data), .cache = std::move(*cache)};
}

void keep_web_data(platform::Shell& shell, std::string_view identifier, std::ostream& err) {
  Result<platform::WebDataFolders> folders = web_data_folders(shell, identifier);
  Status kept;
  if (folders) kept = shell.keep_web_data(*folders);
  else kept = std::unexpected(folders.error());
  if (!kept) err << "web view data is kept for this run only: " << kept.error().message << '\n';
}

}  // namespace keymoor::startup

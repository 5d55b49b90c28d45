/*
 * Resolves a directory code in two steps. base_directory_folder() maps the code to a row of a
 * fixed table and drops what the convention lacks, without asking the system, so either convention
 * can be looked up on any build. base_directory_path() then asks the shell for that folder and
 * adds the application's own subfolders where the row calls for them. Each failure on the way to a
 * path is replaced by the same "unknown path" text.
 */
#include "plugins/path/base_directory.h"

#include <array>

#include "plugins/path/path_rules.h"

namespace keymoor::plugins {

namespace {

using platform::KnownFolder;

// What Windows calls the roaming and the local application-data folder.
constexpr KnownFolder kRoaming = KnownFolder::Config;
constexpr KnownFolder kLocal = KnownFolder::LocalData;

// Codes 1 to 23 in order; nullopt rows have no folder on any system.
const std::array<std::optional<BaseDirectory>, kLastBaseDirectory> kFolders = {
    KnownFolder::Audio,                         // 1
    kLocal,                                     // 2
    kRoaming,                                   // 3
    kRoaming,                                   // 4
    kLocal,                                     // 5
    KnownFolder::Document,                      // 6
    KnownFolder::Download,                      // 7
    KnownFolder::Picture,                       // 8
    KnownFolder::Public,                        // 9
    KnownFolder::Video,                         // 10
    ExecutableFolder{},                         // 11
    TempFolder{},                               // 12
    ApplicationFolder{kRoaming, {}},            // 13
    ApplicationFolder{kRoaming, {}},            // 14
    ApplicationFolder{kLocal, {}},              // 15
    ApplicationFolder{kLocal, {}},              // 16
    ApplicationFolder{kLocal, "logs"},          // 17
    KnownFolder::Desktop,                       // 18
    std::nullopt,                               // 19
    KnownFolder::Font,                          // 20
    KnownFolder::Home,                          // 21
    KnownFolder::Runtime,                       // 22
    KnownFolder::Template,                      // 23
};

// Lets one table serve both conventions: the rows hold what XDG offers, and this takes out the two
// that Windows lacks.
bool windows_has_it(KnownFolder folder) {
  return folder != KnownFolder::Font && folder != KnownFolder::Runtime;
}

Result<std::string> known_folder_path(const platform::Shell& shell, KnownFolder folder) {
  Result<std::string> path = shell.known_folder(folder);
  if (!path) return fail(std::string(kUnknownPath));
  return path;
}

}  // namespace

std::optional<BaseDirectory> base_directory_folder(FolderConvention convention,
                                                   std::uint32_t code) {
  // Must come before the subtraction: code 0 would wrap round to a huge index, and code 24 would
  // give index 23, one past the last row.
  if (code < kFirstBaseDirectory || code > kLastBaseDirectory) return std::nullopt;
  const std::optional<BaseDirectory>& folder = kFolders[code - kFirstBaseDirectory];
  if (convention == FolderConvention::Windows && folder) {
    // Only plain known folders are tested; for the other alternatives get_if gives null and the
    // row passes. Code 20 finds Font at index 19, which becomes nullopt for Windows and stays Font
    // for XDG.
    const auto* known = std::get_if<KnownFolder>(&*folder);
    if (known != nullptr && !windows_has_it(*known)) return std::nullopt;
  }
  return folder;
}

Result<std::string> base_directory_path(const platform::Shell& shell, std::string_view identifier,
                                        const BaseDirectory& directory) {
  constexpr PathStyle style = native_path_style();
  if (const auto* known = std::get_if<KnownFolder>(&directory)) {
    return known_folder_path(shell, *known);
  }
  if (std::holds_alternative<ExecutableFolder>(directory)) {
    Result<std::string> executable = shell.executable_path();
    if (!executable) return fail(std::string(kUnknownPath));
    // The shell names the program file, so its last part is cut off to get the folder.
    Result<std::string> folder = path_dirname(style, *executable);
    if (!folder) return fail(std::string(kUnknownPath));
    return folder;
  }
  if (std::holds_alternative<TempFolder>(directory)) {
    Result<std::string> temp = shell.temp_folder();
    if (!temp) return fail(std::string(kUnknownPath));
    return temp;
  }
  // The other three alternatives have returned by now. A new alternative needs its own branch
  // above, or std::get throws here.
  const auto& own = std::get<ApplicationFolder>(directory);
  Result<std::string> base = known_folder_path(shell, own.base);
  if (!base) return base;
  std::string folder = append_path(style, *base, identifier);
  // Code 17 has the leaf "logs" and ends two levels below the base folder; codes 13 to 16 have
  // none and stop at the identifier.
  if (!own.leaf.empty()) folder = append_path(style, folder, own.leaf);
  return folder;
}

}  // namespace keymoor::plugins

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/shell.h"
#include "support/error.h"

// The base directories that pages name by code (1 to 23) in "plugin:path|resolve_directory",
// and the folder of the shell that each one asks for.
//
// The codes were made for Windows, where they name a handful of known folders, the roaming and
// the local application-data folder, and the application's own folders within those two. On an
// XDG desktop the config folder takes the roaming folder's part (what Windows lets roam with the
// user is above all settings) and the data folder the local one's, so the two stay apart as they
// do on Windows and codes that mean the same folder there (3 and 4, 13 and 14) do here as well.
//
//  code  asks the shell for            Windows answers         an XDG desktop answers
//   1    Audio                         Music                   XDG_MUSIC_DIR
//   2    LocalData                     LocalAppData            XDG_DATA_HOME
//   3    Config                        RoamingAppData          XDG_CONFIG_HOME
//   4    Config                        RoamingAppData          XDG_CONFIG_HOME
//   5    LocalData                     LocalAppData            XDG_DATA_HOME
//   6    Document                      Documents               XDG_DOCUMENTS_DIR
//   7    Download                      Downloads               XDG_DOWNLOAD_DIR
//   8    Picture                       Pictures                XDG_PICTURES_DIR
//   9    Public                        Public                  XDG_PUBLICSHARE_DIR
//  10    Video                         Videos                  XDG_VIDEOS_DIR
//  11    the executable's folder       the same                the same
//  12    the temporary folder          the same                the same (TMPDIR, else /tmp)
//  13    Config + identifier           RoamingAppData\<id>     XDG_CONFIG_HOME/<id>
//  14    Config + identifier           RoamingAppData\<id>     XDG_CONFIG_HOME/<id>
//  15    LocalData + identifier        LocalAppData\<id>       XDG_DATA_HOME/<id>
//  16    LocalData + identifier        LocalAppData\<id>       XDG_DATA_HOME/<id>
//  17    LocalData + identifier, logs  LocalAppData\<id>\logs  XDG_DATA_HOME/<id>/logs
//  18    Desktop                       Desktop                 XDG_DESKTOP_DIR
//  19    nothing                       unknown path            unknown path
//  20    Font (XDG only)               unknown path            XDG_DATA_HOME/fonts
//  21    Home                          Profile                 HOME
//  22    Runtime (XDG only)            unknown path            XDG_RUNTIME_DIR
//  23    Template                      Templates               XDG_TEMPLATES_DIR
//
// 19 is the folder of the user's own programs: Windows has no known folder for it and XDG no
// variable, so it is unknown everywhere. Windows has no font or runtime folder of the user's.
namespace keymoor::plugins {

// What a page hears when a code has no folder, or the shell cannot tell it.
inline constexpr std::string_view kUnknownPath = "unknown path";

inline constexpr std::uint32_t kFirstBaseDirectory = 1;
inline constexpr std::uint32_t kLastBaseDirectory = 23;

// Whose folders the shell answers with.
enum class FolderConvention : std::uint8_t { Windows, Xdg };

constexpr FolderConvention native_folder_convention() {
#ifdef _WIN32
  return FolderConvention::Windows;
#else
  return FolderConvention::Xdg;
#endif
}

struct ExecutableFolder {
  friend bool operator==(const ExecutableFolder&, const ExecutableFolder&) = default;
};

struct TempFolder {
  friend bool operator==(const TempFolder&, const TempFolder&) = default;
};

// The application's own folder: `base`, the application identifier, then `leaf` when it is
// not empty.
struct ApplicationFolder {
  platform::KnownFolder base;
  std::string_view leaf;
  friend bool operator==(const ApplicationFolder&, const ApplicationFolder&) = default;
};

using BaseDirectory =
    std::variant<platform::KnownFolder, ExecutableFolder, TempFolder, ApplicationFolder>;

// The folder that `code` asks for under `convention`; nullopt when it has none there, and for
// any number outside 1 to 23.
std::optional<BaseDirectory> base_directory_folder(FolderConvention convention,
                                                   std::uint32_t code);

inline std::optional<BaseDirectory> base_directory_folder(std::uint32_t code) {
  return base_directory_folder(native_folder_convention(), code);
}

// The folder's path as the shell tells it, written by the build's path rules; `identifier` is
// the application identifier of the manifest. Fails with "unknown path" when the shell cannot
// tell the folder: the system's own reason means nothing to a page that asked for a folder.
Result<std::string> base_directory_path(const platform::Shell& shell, std::string_view identifier,
                                        const BaseDirectory& directory);

}  // namespace keymoor::plugins

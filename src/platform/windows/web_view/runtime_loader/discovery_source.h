#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace keymoor::platform::windows {

enum class RegistryHive { Machine, User };
// Which of the two registry views of 64-bit Windows a key is read in. The Edge updater is a
// 32-bit program: its machine-wide keys live in the 32-bit view (under WOW6432Node); user keys
// and policies are the same in both views.
enum class RegistryView { Native, Updater32 };

// What runtime discovery reads from the system. The system's own source reads the process's
// environment block, the registry and the file system (system_discovery_source.h); tests give
// tables. Every reader answers nothing for anything missing or unreadable, never fails.
struct DiscoverySource {
  // The variable's value in the process's environment; nothing when unset.
  std::function<std::optional<std::string>(std::string_view name)> environment;
  // A text (REG_SZ) value; nothing when the key or value is missing or holds another type.
  std::function<std::optional<std::string>(RegistryHive hive, RegistryView view,
                                            std::string_view key, std::string_view value)>
      registry_text;
  // Whether `path` names an existing file (not a folder).
  std::function<bool(std::string_view path)> file_exists;
  // The ProductVersion text of a file's version record; nothing without one.
  std::function<std::optional<std::string>(std::string_view path)> product_version;
  // The names under which policies address this program, most specific first: its explicit
  // application user model id when it has one, then its executable's file name ("keymoor.exe").
  std::vector<std::string> application_ids;
  // The folder that holds the executable, without a trailing backslash, and the executable's
  // file name without its extension.
  std::string executable_folder;
  std::string executable_stem;
};

}  // namespace keymoor::platform::windows

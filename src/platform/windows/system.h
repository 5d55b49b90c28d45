#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/shell.h"

// Operating-system services of the Windows shell that need no window: the external opener,
// folders, the environment and random bytes. Every function may be called from any thread.
namespace keymoor::platform::windows {

Status open_default(std::string_view text);
Status open_with(std::string_view text, std::string_view program);

Result<std::string> known_folder(KnownFolder folder);
Result<std::string> executable_path();
Result<std::string> temp_folder();
Result<std::string> current_folder();
Status set_environment(std::string_view name, std::string_view value);
Status random_bytes(std::span<std::uint8_t> out);

}  // namespace keymoor::platform::windows

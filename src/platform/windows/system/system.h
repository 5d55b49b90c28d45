#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/shell.h"

// Operating-system services of the Windows shell that need no window: the external opener,
// folders, the environment and random bytes. Every function may be called from any thread.
// Failures carry the system's message followed by " (os error N)" unless said otherwise.
namespace keymoor::platform::windows {

// An address (a scheme of two letters or more and a colon) goes as it stands to the handler of
// its scheme, unless its text, read as a path from the working folder, names a local file or
// folder ("not opened: the address also names a local file or folder: " and the text); an
// absolute path to an existing folder (not a link or
// junction) is shown in a file-manager window, any other to the handler the system associates
// with it; a relative path is refused with "not an absolute path or a URL: " and the text,
// never resolved against the working folder. Returns once the launch, not the launched
// program, is done; never shows an error box of its own. Initialises COM (apartment-threaded)
// on the calling thread for a folder and leaves it initialised.
Status open_default(std::string_view text);
// Starts `program` (a path, or a name the system finds) with `text` as its single argument,
// quoted by the C runtime's convention; no command interpreter reads it. A relative path is
// refused as by open_default.
Status open_with(std::string_view text, std::string_view program);

// The user's known folder; Font and Runtime, which Windows lacks, fail with "unknown path".
Result<std::string> known_folder(KnownFolder folder);
Result<std::string> executable_path();
// Without the trailing backslash that Windows gives it (a root such as "C:\" keeps its own).
Result<std::string> temp_folder();
Result<std::string> current_folder();
// Sets a variable of the process's environment block, which child processes inherit. Names
// that are empty or hold "=" or NUL, and values that hold NUL, fail with a text that says so.
Status set_environment(std::string_view name, std::string_view value);
// Fills `out` from the system's cryptographic generator, whatever its size.
Status random_bytes(std::span<std::uint8_t> out);

}  // namespace keymoor::platform::windows

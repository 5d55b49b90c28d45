#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "support/error.h"

// Path text rules of the path plug-in: pure text in, text out. Nothing here touches a file or
// asks the operating system anything, so both rule sets run (and are tested) on every build.
//
// A path splits into components: an optional prefix, an optional root, then the parts between
// separators. Empty parts and trailing separators give no component; "." is the current-directory
// part, ".." the parent part, every other part a name.
//
// Windows: "/" and "\" both separate, except inside the verbatim forms that begin with exactly
// "\\?\", where only "\" does. Prefixes are a drive ("C:"), a UNC share ("\\server\share"), the
// verbatim forms "\\?\C:", "\\?\UNC\server\share" and "\\?\name", and a device ("\\.\name"; any
// other spelling of "\\?\" with a "/" in it is a device path too, as Windows reads it). A
// prefix is written back as it was given, and a root only where the path had one; the
// separators the rules add are "\".
//
// POSIX: only "/" separates, there are no prefixes, and a leading "/" is the root.
namespace keymoor::plugins {

enum class PathStyle : std::uint8_t { Windows, Posix };

// The rules of the system the shell was built for.
constexpr PathStyle native_path_style() {
#ifdef _WIN32
  return PathStyle::Windows;
#else
  return PathStyle::Posix;
#endif
}

// "\" or "/": what the rules write between components.
std::string_view path_separator(PathStyle style);
// ";" or ":": what separates the entries of a path list.
std::string_view path_delimiter(PathStyle style);

// Lexical normalisation; never consults the current directory. "." parts go, ".." takes back
// the name before it (and vanishes when there is none, so leading ".." parts are lost), and a
// verbatim drive or UNC path loses its "\\?\" when the plain spelling means the same: not when
// a part holds "/" or "?", ends in "." or " ", or is a DOS device name such as "NUL" or
// "com1.txt", nor for a drive without a root ("\\?\C:" is the volume). Length is not weighed.
// A path that ended with a separator keeps one. When nothing is left: "." and ".." come back
// as they were, a path that ended with a separator gives the separator alone (so "./" gives
// "\"), and anything else gives "".
std::string normalize_path(PathStyle style, std::string_view path);

// Concatenates the elements, each followed by a separator unless it already ends with one (so
// an empty element adds a root), then normalises without keeping a trailing separator. Later
// absolute elements do not reset the result; that is what resolve_paths does. An empty result
// is ".".
std::string join_paths(PathStyle style, std::span<const std::string_view> paths);

// Starts from `current_dir` (the process's current directory; the caller reads it), appends
// each element by append_path and normalises the result, without a trailing separator. An
// empty list gives `current_dir` as given. A drive-relative element ("C:x") stays
// drive-relative: which directory it means on that drive is not text these rules can see.
std::string resolve_paths(PathStyle style, std::string_view current_dir,
                          std::span<const std::string_view> paths);

// `path` with a prefix replaces `base`; `path` with a root but no prefix keeps only the prefix
// of `base` and continues from its own root; anything else follows `base` after a separator
// (none when `base` is empty, already ends with one, or is a bare drive: "C:" + "x" is "C:x").
// Appended under a verbatim base, the "/" of `path` are written as "\", which is what they
// meant. Not normalised.
std::string append_path(PathStyle style, std::string_view base, std::string_view path);

// `path` made safe to place under the executable's folder: a root becomes the name "_root_",
// each ".." the name "_up_", "." parts and any prefix are dropped, names are kept; joined with
// the separator and not otherwise normalised. "" for a path with no components.
std::string rewrite_under_executable(PathStyle style, std::string_view path);

// `path` written again without its last part, lexically: prefix and root as given, "." parts
// dropped, ".." counted as a part like a name ("a/.." gives "a"). A single relative part has
// the empty path as its parent ("foo" gives ""). Fails with "path does not have a parent" when
// no part is left to remove: "", ".", "/", "C:", "C:\", "\\server\share".
Result<std::string> path_dirname(PathStyle style, std::string_view path);

// The text after the last "." of the final name. A name ending in "." has the empty extension
// ("foo." gives ""). Fails with "path does not have an extension" when there is no final name
// (as for path_basename), the name has no ".", or its only "." leads it (".bashrc").
Result<std::string> path_extname(PathStyle style, std::string_view path);

// The final name ("a/b/." gives "b"). When `ext` is given and the name is longer than it and
// ends with it, that ending is removed ("a.txt" with ".txt" gives "a"; ".txt" stays). Fails with
// "path does not have a basename" when the last part is ".." or there is no part at all ("",
// "/", "C:\", "\\server\share").
Result<std::string> path_basename(PathStyle style, std::string_view path,
                                  std::optional<std::string_view> ext);

// Windows: true when the path has both a prefix and a root, so "\x" and "C:x" are not absolute
// while "C:\x" is; a UNC, verbatim or device prefix counts as both ("\\server\share",
// "\\.\COM1"). POSIX: true when the path starts with "/".
bool path_is_absolute(PathStyle style, std::string_view path);

}  // namespace keymoor::plugins

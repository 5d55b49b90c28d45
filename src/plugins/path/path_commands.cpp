/*
 * Answers a page's path commands: each handler reads its arguments from the invocation, passes
 * them to the path rules under one shared style, and returns the text or flag as JSON. The first
 * reader, shell call or rule that fails ends the handler, and its error becomes the answer. Only
 * resolve_directory and resolve ask the shell for a folder; the others work from their arguments
 * alone. Registration at the end ties the handlers to their command names, and two of its closures
 * keep a reference to the application, which must outlive them.
 */
#include "plugins/path/path_commands.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge/dispatch/arguments.h"
#include "plugins/application_work.h"
#include "plugins/path/base_directory.h"
#include "plugins/path/path_rules.h"

namespace keymoor::plugins {

namespace {

using nlohmann::ordered_json;

constexpr PathStyle kStyle = native_path_style();

// The code of `directory`. Any number that is not a code gets the list of codes, so a page
// learns what it may send instead; a value that is no number gets the reader's usual words.
Result<std::uint32_t> directory_argument(const bridge::Invocation& invocation) {
  Result<const nlohmann::json*> found = bridge::required_value(invocation, "directory");
  if (!found) return std::unexpected(found.error());
  const nlohmann::json* value = *found;
  if (!value->is_number()) {
    return fail(bridge::argument_error("directory", invocation.command,
                                       bridge::detail::not_a_number_description(*value)));
  }
  // A number too large for the signed reading comes out negative, which names no code either.
  if (value->is_number_integer()) {
    const auto code = value->get<std::int64_t>();
    // The unsigned 32-bit bounds widen to the signed 64-bit type here, so -1 stays below 1 instead
    // of wrapping to a large number.
    if (code >= kFirstBaseDirectory && code <= kLastBaseDirectory) {
      return static_cast<std::uint32_t>(code);
    }
  }
  return fail(bridge::argument_error("directory", invocation.command,
                                     invalid_base_directory_description(value->dump())));
}

Result<ordered_json> resolve_directory(app::Application& application,
                                       const bridge::Invocation& invocation) {
  Result<std::uint32_t> code = directory_argument(invocation);
  if (!code) return std::unexpected(code.error());
  Result<std::optional<std::string>> path =
      bridge::optional_argument<std::string>(invocation, "path");
  // Both arguments are checked before any folder is looked up, so a malformed path is reported
  // even when the code has no folder.
  if (!path) return std::unexpected(path.error());

  std::optional<BaseDirectory> directory = base_directory_folder(*code);
  if (!directory) return fail(std::string(kUnknownPath));
  Result<std::string> folder =
      base_directory_path(application.shell(), application.manifest().identifier, *directory);
  if (!folder) return std::unexpected(folder.error());
  if (!*path) return *folder;
  // Under the executable's folder a page may only add to it, never climb out of it.
  const std::string relative = std::holds_alternative<ExecutableFolder>(*directory)
                                   ? rewrite_under_executable(kStyle, **path)
                                   : std::move(**path);
  // Nothing is normalized here, so ".." stays as written. With "/" as separator, "../x" under the
  // executable's folder has become "_up_/x" and "/etc" has become "_root_/etc"; for the other
  // folders a rooted path replaces the folder.
  return append_path(kStyle, *folder, relative);
}

// `paths` as views of the strings in the arguments, which a megabyte of parts makes many.
Result<std::vector<std::string_view>> paths_argument(const bridge::Invocation& invocation) {
  Result<const nlohmann::json*> value = bridge::required_value(invocation, "paths");
  if (!value) return std::unexpected(value.error());
  std::vector<std::string_view> paths;
  if ((*value)->is_array()) {
    const auto& elements = (*value)->get_ref<const nlohmann::json::array_t&>();
    paths.reserve(elements.size());
    for (const nlohmann::json& element : elements) {
      const auto* text = element.get_ptr<const nlohmann::json::string_t*>();
      // Stopping early leaves fewer views than elements, which is how the size check below detects
      // a non-string. An empty list passes that check: resolve then answers the current folder and
      // join answers ".".
      if (text == nullptr) break;
      paths.emplace_back(*text);
    }
    if (paths.size() == elements.size()) return paths;
  }
  // Not a list of strings: the reader's own words for what is wrong.
  auto converted = bridge::required_argument<std::vector<std::string>>(invocation, "paths");
  if (!converted) return std::unexpected(converted.error());
  // Reached only if the reader accepts a value the loop refused; a partly filled list is never
  // returned.
  return fail(bridge::argument_error("paths", invocation.command, "expected a list of strings"));
}

Result<ordered_json> resolve(const platform::Shell& shell, const bridge::Invocation& invocation) {
  auto paths = paths_argument(invocation);
  if (!paths) return std::unexpected(paths.error());
  Result<std::string> current = shell.current_folder();
  if (!current) return fail("failed to read current dir: " + current.error().message);
  // Elements are applied in turn, a rooted one replacing what came before: "/home/u" with "a" and
  // "../b" gives "/home/u/b".
  return resolve_paths(kStyle, *current, *paths);
}

Result<ordered_json> join(const bridge::Invocation& invocation) {
  auto paths = paths_argument(invocation);
  if (!paths) return std::unexpected(paths.error());
  // Unlike resolve, a rooted element does not restart the path: "a" and "/b" join to "a/b".
  return join_paths(kStyle, *paths);
}

// The commands that take one `path` and answer with what `rule` makes of it.
template <class Rule>
SyncWork on_path(Rule rule) {
  return [rule](bridge::Invocation& invocation) -> Result<ordered_json> {
    auto path = bridge::required_argument<std::string>(invocation, "path");
    if (!path) return std::unexpected(path.error());
    return rule(*path);
  };
}

Result<ordered_json> basename(const bridge::Invocation& invocation) {
  auto path = bridge::required_argument<std::string>(invocation, "path");
  if (!path) return std::unexpected(path.error());
  auto ext = bridge::optional_argument<std::string>(invocation, "ext");
  if (!ext) return std::unexpected(ext.error());
  // The suffix goes only when the name is longer than it: with ext ".txt", "a.txt" gives "a" but
  // ".txt" stays whole.
  return path_basename(kStyle, *path, *ext);
}

}  // namespace

std::string invalid_base_directory_description(std::string_view number) {
  std::string text = "invalid value: " + std::string(number) + ", expected one of: ";
  // Uses the same bounds as the check in directory_argument, so the list and the accepted codes
  // agree.
  for (std::uint32_t code = kFirstBaseDirectory; code <= kLastBaseDirectory; ++code) {
    if (code != kFirstBaseDirectory) text += ", ";
    text += std::to_string(code);
  }
  return text;
}

void register_path_commands(bridge::CommandRegistry& registry, app::Application& application) {
  const auto add = [&registry, &application](std::string_view command, SyncWork work) {
    registry.add("plugin:path|" + std::string(command), sync_command(application, std::move(work)));
  };
  add("resolve_directory", [&application](bridge::Invocation& invocation) {
    return resolve_directory(application, invocation);
  });
  add("resolve", [&application](bridge::Invocation& invocation) {
    return resolve(application.shell(), invocation);
  });
  add("join", [](bridge::Invocation& invocation) { return join(invocation); });
  add("normalize", on_path([](const std::string& path) -> Result<ordered_json> {
        return normalize_path(kStyle, path);
      }));
  add("dirname", on_path([](const std::string& path) -> Result<ordered_json> {
        return path_dirname(kStyle, path);
      }));
  add("extname", on_path([](const std::string& path) -> Result<ordered_json> {
        return path_extname(kStyle, path);
      }));
  add("basename", [](bridge::Invocation& invocation) { return basename(invocation); });
  // On Windows a root without a drive is not absolute, nor is a drive without a root: "\x" and
  // "C:x" give false, "C:\x" gives true.
  add("is_absolute", on_path([](const std::string& path) -> Result<ordered_json> {
        return path_is_absolute(kStyle, path);
      }));
}

}  // namespace keymoor::plugins

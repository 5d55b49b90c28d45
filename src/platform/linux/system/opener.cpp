#include "platform/linux/system/opener.h"

#include <gio/gio.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/linux/system/os_error.h"
#include "support/open_target.h"

namespace keymoor::platform::gtk {
namespace {

struct GFreeDeleter {
  void operator()(char* text) const { g_free(text); }
};
using GText = std::unique_ptr<char, GFreeDeleter>;

// The URI under which the desktop looks up a handler for the text. An address is that URI; only
// an absolute path is looked up, and a path that names nothing is left for the launch to refuse.
Result<std::string> uri_for(const std::string& text) {
  switch (support::classify_open_target(text, support::PathStyle::Posix)) {
    case support::OpenTarget::Address:
      return text;
    case support::OpenTarget::RelativePath:
      return fail(support::relative_path_refusal(text));
    case support::OpenTarget::AbsolutePath:
      break;
  }
  if (g_file_test(text.c_str(), G_FILE_TEST_EXISTS)) {
    GText canonical(realpath(text.c_str(), nullptr));
    if (canonical == nullptr) return std::unexpected(error_from_errno(errno));
    GError* error = nullptr;
    GText uri(g_filename_to_uri(canonical.get(), nullptr, &error));
    if (uri == nullptr) return std::unexpected(take_error(error));
    return std::string(uri.get());
  }
  return text;
}

}  // namespace

Status open_default(std::string_view text) {
  const std::string owned(text);
  auto uri = uri_for(owned);
  if (!uri) return std::unexpected(uri.error());
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(uri->c_str(), nullptr, &error)) {
    return std::unexpected(take_error(error));
  }
  return {};
}

Status open_with(std::string_view text, std::string_view program) {
  // The program would resolve a relative path against the working folder it inherits.
  if (support::classify_open_target(text, support::PathStyle::Posix) ==
      support::OpenTarget::RelativePath) {
    return fail(support::relative_path_refusal(text));
  }
  std::string program_text(program);
  std::string argument(text);
  char* argv[] = {program_text.data(), argument.data(), nullptr};
  GError* error = nullptr;
  // Without DO_NOT_REAP_CHILD GLib detaches the child through an intermediate process, so no
  // zombie is left behind and nothing waits for it.
  const auto flags = static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDIN_FROM_DEV_NULL);
  if (!g_spawn_async(nullptr, argv, nullptr, flags, nullptr, nullptr, nullptr, &error)) {
    return std::unexpected(take_error(error));
  }
  return {};
}

}  // namespace keymoor::platform::gtk

#include "platform/linux/system/folders.h"

#include <glib.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/linux/system/os_error.h"

namespace keymoor::platform::gtk {
namespace {

Result<std::string> special(GUserDirectory directory) {
  const char* path = g_get_user_special_dir(directory);
  if (path == nullptr) return fail("unknown path");
  return std::string(path);
}

}  // namespace

Result<std::string> known_folder(KnownFolder folder) {
  switch (folder) {
    case KnownFolder::Audio: return special(G_USER_DIRECTORY_MUSIC);
    case KnownFolder::Cache: return std::string(g_get_user_cache_dir());
    case KnownFolder::Config: return std::string(g_get_user_config_dir());
    case KnownFolder::Data:
    case KnownFolder::LocalData: return std::string(g_get_user_data_dir());
    case KnownFolder::Desktop: return special(G_USER_DIRECTORY_DESKTOP);
    case KnownFolder::Document: return special(G_USER_DIRECTORY_DOCUMENTS);
    case KnownFolder::Download: return special(G_USER_DIRECTORY_DOWNLOAD);
    case KnownFolder::Font: {
      char* path = g_build_filename(g_get_user_data_dir(), "fonts", nullptr);
      std::string fonts(path);
      g_free(path);
      return fonts;
    }
    case KnownFolder::Home: return std::string(g_get_home_dir());
    case KnownFolder::Picture: return special(G_USER_DIRECTORY_PICTURES);
    case KnownFolder::Public: return special(G_USER_DIRECTORY_PUBLIC_SHARE);
    case KnownFolder::Runtime: {
      // GLib falls back to the cache folder; a runtime folder that does not exist is unknown.
      const char* runtime = std::getenv("XDG_RUNTIME_DIR");
      if (runtime == nullptr || *runtime == '\0') return fail("unknown path");
      return std::string(runtime);
    }
    case KnownFolder::Template: return special(G_USER_DIRECTORY_TEMPLATES);
    case KnownFolder::Video: return special(G_USER_DIRECTORY_VIDEOS);
  }
  return fail("unknown path");
}

Result<std::string> executable_path() {
  GError* error = nullptr;
  char* target = g_file_read_link("/proc/self/exe", &error);
  if (target == nullptr) return std::unexpected(take_error(error));
  std::string path(target);
  g_free(target);
  return path;
}

Result<std::string> executable_folder() {
  auto path = executable_path();
  if (!path) return path;
  char* folder = g_path_get_dirname(path->c_str());
  std::string result(folder);
  g_free(folder);
  return result;
}

Result<std::string> temp_folder() { return std::string(g_get_tmp_dir()); }

Result<std::string> current_folder() {
  std::vector<char> buffer(256);
  for (;;) {
    if (getcwd(buffer.data(), buffer.size()) != nullptr) return std::string(buffer.data());
    if (errno != ERANGE) return std::unexpected(error_from_errno(errno));
    buffer.resize(buffer.size() * 2);
  }
}

Status make_private_folder(const std::string& path) {
  auto refused = [&path](int code) {
    return fail("cannot make " + path + " private: " + error_from_errno(code).message);
  };
  // Parents follow the XDG rule for the base folders (0700, less what the mask takes away);
  // only the last folder holds anything of ours.
  if (g_mkdir_with_parents(path.c_str(), 0700) != 0) return refused(errno);
  if (chmod(path.c_str(), 0700) != 0) return refused(errno);
  return {};
}

Status set_environment(std::string_view name, std::string_view value) {
  const std::string owned_name(name);
  const std::string owned_value(value);
  if (owned_name.empty() || owned_name.find('=') != std::string::npos ||
      owned_name.find('\0') != std::string::npos || owned_value.find('\0') != std::string::npos) {
    return std::unexpected(error_from_errno(EINVAL));
  }
  if (!g_setenv(owned_name.c_str(), owned_value.c_str(), TRUE)) {
    return std::unexpected(error_from_errno(errno));
  }
  return {};
}

Status random_bytes(std::span<std::uint8_t> out) {
  std::size_t done = 0;
  while (done < out.size()) {
    ssize_t n = getrandom(out.data() + done, out.size() - done, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(error_from_errno(errno));
    done += static_cast<std::size_t>(n);
  }
  return {};
}

std::string save_folder() {
  const char* downloads = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  if (downloads != nullptr && g_file_test(downloads, G_FILE_TEST_IS_DIR)) return downloads;
  gchar* fallback = g_build_filename(g_get_home_dir(), "Downloads", nullptr);
  std::string folder = g_file_test(fallback, G_FILE_TEST_IS_DIR) ? fallback : g_get_home_dir();
  g_free(fallback);
  return folder;
}

}  // namespace keymoor::platform::gtk

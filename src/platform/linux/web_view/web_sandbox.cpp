#include "platform/linux/web_view/web_sandbox.h"

#include <glib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/linux/system/os_error.h"

namespace keymoor::platform::gtk {
namespace {

constexpr std::string_view cannot_start = "the web process sandbox cannot start: ";
constexpr char sandbox_off_variable[] = "WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS";

// The engine runs its helpers from these fixed places (the Debian packages' own), not from
// PATH.
constexpr char bubblewrap[] = "/usr/bin/bwrap";
constexpr char bus_proxy[] = "/usr/bin/xdg-dbus-proxy";

// The last line of what a failed run wrote, which with bubblewrap names the reason.
std::string last_line(const char* text) {
  std::string_view rest = text != nullptr ? text : "";
  while (!rest.empty() && (rest.back() == '\n' || rest.back() == ' ')) rest.remove_suffix(1);
  if (const auto end = rest.rfind('\n'); end != std::string_view::npos) rest.remove_prefix(end + 1);
  return std::string(rest);
}

// The folder of the session bus's socket when the environment names one by its path
// ("unix:path=/run/user/1000/bus,guid=..."; several addresses are separated by ";").
std::optional<std::string> session_bus_folder() {
  const char* addresses = g_getenv("DBUS_SESSION_BUS_ADDRESS");
  if (addresses == nullptr) return std::nullopt;
  std::string_view rest = addresses;
  while (!rest.empty()) {
    const std::string_view address = rest.substr(0, rest.find(';'));
    rest.remove_prefix(std::min(rest.size(), address.size() + 1));
    if (!address.starts_with("unix:")) continue;
    std::string_view keys = address.substr(5);
    while (!keys.empty()) {
      const std::string_view pair = keys.substr(0, keys.find(','));
      keys.remove_prefix(std::min(keys.size(), pair.size() + 1));
      if (!pair.starts_with("path=")) continue;
      gchar* path = g_uri_unescape_string(std::string(pair.substr(5)).c_str(), nullptr);
      if (path == nullptr) return std::nullopt;
      gchar* folder = g_path_get_dirname(path);
      std::string found(folder);
      g_free(folder);
      g_free(path);
      return found;
    }
  }
  return std::nullopt;
}

// The namespaces the engine asks for, for the web process (mount, network, process ids, host
// name) and for its bus proxy (System V IPC), with the mounts that need a namespace's rights:
// a /proc of the new process-id namespace, a /dev and a /tmp of its own. The engine also shows
// the web process files from the user's home and base folders, and bubblewrap refuses to start
// when such a path runs through something that is not a folder or cannot be searched (only a
// path that does not exist is passed over), so those folders are shown here as well; and it
// shows its bus proxy the folder of the session bus's socket, which must exist. Inside,
// bubblewrap itself only prints its version, which needs nothing but the system's library
// folders.
std::vector<std::string> trial_arguments() {
  std::vector<std::string> argv = {
      bubblewrap, "--unshare-uts", "--unshare-pid", "--unshare-net", "--unshare-ipc",
      "--die-with-parent",
      "--ro-bind", "/usr", "/usr", "--ro-bind-try", "/lib", "/lib", "--ro-bind-try", "/lib64",
      "/lib64", "--proc", "/proc", "--dev", "/dev", "--tmpfs", "/tmp",
  };
  const char* user_folders[] = {g_get_home_dir(), g_get_user_config_dir(), g_get_user_cache_dir(),
                                g_get_user_data_dir(), g_get_user_runtime_dir()};
  for (const char* folder : user_folders) {
    if (folder == nullptr || !g_path_is_absolute(folder)) continue;
    // The trailing "." fails on a file too, as the engine's paths beneath the folder would.
    argv.insert(argv.end(), {"--ro-bind-try", std::string(folder) + "/.", folder});
  }
  if (const auto bus = session_bus_folder(); bus && g_path_is_absolute(bus->c_str())) {
    argv.insert(argv.end(), {"--ro-bind", *bus, *bus});
  }
  argv.insert(argv.end(), {"--", bubblewrap, "--version"});
  return argv;
}

Status trial_run(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  gchar* errors = nullptr;
  gint status = 0;
  GError* error = nullptr;
  if (!g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_STDOUT_TO_DEV_NULL, nullptr, nullptr,
                    nullptr, &errors, &status, &error)) {
    return fail(std::string(cannot_start) + "cannot run " + bubblewrap + ": " +
                take_error(error).message);
  }
  const std::string reason = last_line(errors);
  g_free(errors);
  if (!g_spawn_check_wait_status(status, &error)) {
    // "Child process exited with code 1" says less than bubblewrap's own last words.
    const std::string how = take_error(error).message;
    return fail(std::string(cannot_start) + "a trial run of " + bubblewrap + " failed: " +
                (reason.empty() ? how : reason));
  }
  return {};
}

}  // namespace

Result<std::unique_ptr<SandboxTrial>> SandboxTrial::start() {
  if (g_getenv(sandbox_off_variable) != nullptr) {
    return fail(std::string(cannot_start) + sandbox_off_variable +
                " is set, and pages are shown only inside the sandbox");
  }
  const struct {
    const char* path;
    const char* package;
  } helpers[] = {{bubblewrap, "bubblewrap"}, {bus_proxy, "xdg-dbus-proxy"}};
  for (const auto& helper : helpers) {
    if (access(helper.path, X_OK) != 0) {
      return fail(std::string(cannot_start) + helper.path + " cannot be run (the package " +
                  helper.package + " installs it): " + error_from_errno(errno).message);
    }
  }
  std::unique_ptr<SandboxTrial> trial(new SandboxTrial());
  // Copying the process for the run takes the copier a few milliseconds: not the main thread.
  trial->runner_ = std::thread([trial = trial.get(), arguments = trial_arguments()] {
    trial->verdict_ = trial_run(arguments);
  });
  return trial;
}

SandboxTrial::~SandboxTrial() {
  if (runner_.joinable()) runner_.join();
}

Status SandboxTrial::verdict() {
  if (runner_.joinable()) runner_.join();
  return verdict_;
}

}  // namespace keymoor::platform::gtk

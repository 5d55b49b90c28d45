#include "platform/linux/web_view/web_sandbox.h"

#include <glib.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/linux/system/os_error.h"
#include "support/exit_status.h"

namespace keymoor::platform::gtk {
namespace {

constexpr std::string_view cannot_start = "the web process sandbox cannot start: ";
constexpr char sandbox_off_variable[] = "WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS";

// The engine runs its helpers from these fixed places (the Debian packages' own), not from
// PATH.
constexpr char bubblewrap[] = "/usr/bin/bwrap";
constexpr char bus_proxy[] = "/usr/bin/xdg-dbus-proxy";

// How the engine's fatal errors begin when bubblewrap ended at once: around the bus proxy,
// which starts first, or around the web process itself.
constexpr std::string_view launch_failures[] = {
    "Failed to fully launch dbus-proxy",
    "Failed to make syncfds for dbus-proxy",
    "readPIDFromPeer:",
};

std::string_view message_of(const GLogField* fields, gsize count) {
  for (gsize i = 0; i < count; ++i) {
    if (std::string_view(fields[i].key) != "MESSAGE" || fields[i].value == nullptr) continue;
    const auto* text = static_cast<const char*>(fields[i].value);
    return fields[i].length < 0 ? std::string_view(text)
                                : std::string_view(text, static_cast<std::size_t>(fields[i].length));
  }
  return {};
}

bool is_launch_failure(std::string_view message) {
  for (std::string_view start : launch_failures) {
    if (message.starts_with(start)) return true;
  }
  return false;
}

GLogWriterOutput write_log(GLogLevelFlags level, const GLogField* fields, gsize count,
                           gpointer data) {
  if ((level & G_LOG_LEVEL_ERROR) != 0) {
    if (const std::string_view message = message_of(fields, count); is_launch_failure(message)) {
      // The engine aborts once this returns, and its state is past saving: the line, and out.
      const std::string line = "running the application failed: " + std::string(cannot_start) +
                               std::string(message) + "\n";
      for (std::size_t written = 0; written < line.size();) {
        const ssize_t n = write(STDERR_FILENO, line.data() + written, line.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
      }
      _exit(failed_start_status);
    }
  }
  return g_log_writer_default(level, fields, count, data);
}

}  // namespace

Status check_web_sandbox() {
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
  return {};
}

void end_program_on_sandbox_failure() {
  // GLib takes one writer per process.
  static std::once_flag once;
  std::call_once(once, [] { g_log_set_writer_func(write_log, nullptr, nullptr); });
}

}  // namespace keymoor::platform::gtk

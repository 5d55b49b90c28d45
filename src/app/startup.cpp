/*
 * Collects plug-ins and a setup hook in a Builder, then brings the application up in a fixed
 * order. run builds the manifest, creates the shell, sets the runtime folder, makes the invoke
 * key, constructs the Application and initializes its plug-ins, and the setup hook waits until
 * native.run calls back. A failure before native.run writes one line to `err` and returns
 * fatal_status; a failing hook aborts the application instead.
 */
#include "app/startup.h"

#include <algorithm>
#include <iostream>
#include <optional>
#include <utility>

#include "app/invoke_key.h"
#include "app/manifest.h"
#include "app/runtime_folder.h"

namespace keymoor::app {

// A later plug-in replaces an earlier one of the same name and takes the last place: adding a, b
// and then a again leaves b, a.
Builder& Builder::plugin(Plugin plugin) {
  std::erase_if(plugins_, [&](const Plugin& p) { return p.name == plugin.name; });
  plugins_.push_back(std::move(plugin));
  return *this;
}

Builder& Builder::setup(SetupHook hook) {
  setup_ = std::move(hook);
  return *this;
}

// These entries carry only names; with an empty `initialize`, run passes over them.
std::vector<Plugin> built_in_plugins() {
  std::vector<Plugin> plugins;
  for (const char* name : {"path", "event", "window", "webview", "app", "resources", "image",
                           "menu", "tray", "__BRIDGE_CHANNEL__"}) {
    plugins.push_back(Plugin{.name = name, .page_script = {}, .initialize = {}});
  }
  return plugins;
}

int run(Builder builder, const Platform& platform, std::ostream& err) {
  std::optional<Result<Manifest>> built;
  // The outer optional stays empty if the callback never runs, which the check below tells apart
  // from a build that ran and failed; only the latter has an error message to print.
  Status started = platform.run_on_thread_with_stack(manifest_thread_stack_bytes,
                                                     [&built] { built = build_manifest(); });
  if (!started) {
    err << "unable to create thread with 8MiB stack\n";
    return fatal_status;
  }
  if (!built || !*built) {
    err << "constructing the generated manifest failed"
        << (built ? ": " + built->error().message : std::string()) << '\n';
    return fatal_status;
  }
  auto fatal = [&err](const Error& error) {
    err << "running the application failed: " << error.message << '\n';
    return fatal_status;
  };

  auto shell = platform.create_shell();
  if (!shell) return fatal(shell.error());
  platform::Shell& native = **shell;

  // Must happen before the first web view starts; windows are created only in the setup hook.
  if (auto folder = fixed_runtime_folder(built->value().bundle.webview_install,
                                         native.executable_path())) {
    if (Status set = native.set_environment(runtime_folder_variable, *folder); !set) {
      return fatal(set.error());
    }
  }

  auto invoke_key = make_invoke_key(native);
  if (!invoke_key) return fatal(invoke_key.error());

  // Built-in plug-ins come first, then the builder's in the order they were added, and this is
  // also the order of initialization.
  std::vector<Plugin> plugins = built_in_plugins();
  for (Plugin& plugin : builder.plugins_) plugins.push_back(std::move(plugin));
  Application application(native, std::move(built->value()), std::move(plugins),
                          std::move(*invoke_key));
  for (const Plugin& plugin : application.plugins()) {
    if (!plugin.initialize) continue;
    // The first failure ends startup: later plug-ins are not initialized and native.run is not
    // entered.
    if (Status initialized = plugin.initialize(application); !initialized) {
      return fatal(initialized.error());
    }
  }

  SetupHook setup = std::move(builder.setup_);
  // The callback refers to locals of this function, so it may be called only while native.run has
  // not returned.
  return native.run([&] {
    if (!setup) return;
    if (Status done = setup(application); !done) {
      err << "Failed to setup app: " << done.error().message << '\n';
      application.abort(fatal_status);
    }
  });
}

}  // namespace keymoor::app

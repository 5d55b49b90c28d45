#include "app/startup.h"

#include <algorithm>
#include <iostream>
#include <optional>
#include <utility>

#include "app/invoke_key.h"
#include "app/manifest.h"
#include "app/runtime_folder.h"
#include "bridge/app_commands.h"
#include "bridge/bridge.h"
#include "bridge/event_commands.h"
#include "bridge/event_system.h"
#include "bridge/page_scripts.h"
#include "bridge/webview_commands.h"
#include "bridge/window_commands.h"

namespace keymoor::app {

Builder& Builder::plugin(Plugin plugin) {
  std::erase_if(plugins_, [&](const Plugin& p) { return p.name == plugin.name; });
  plugins_.push_back(std::move(plugin));
  return *this;
}

Builder& Builder::setup(SetupHook hook) {
  setup_ = std::move(hook);
  return *this;
}

std::vector<Plugin> built_in_plugins() {
  // Commands go into the bridge's registry as each plug-in is initialised.
  auto commands = [](void (*register_commands)(bridge::CommandRegistry&, bridge::WorkerPool&)) {
    return [register_commands](Application& application) -> Status {
      bridge::Bridge& bridge = *application.bridge();
      register_commands(bridge.commands(), bridge.workers());
      return {};
    };
  };
  std::vector<Plugin> plugins;
  plugins.push_back({.name = "path", .page_script = bridge::path_page_script(), .initialize = {}});
  plugins.push_back({.name = "event",
                     .page_script = bridge::event_page_script(),
                     .initialize = [](Application& application) -> Status {
                       auto events = std::make_unique<bridge::EventSystem>(application);
                       bridge::Bridge& bridge = *application.bridge();
                       bridge::register_event_commands(bridge.commands(), bridge.workers(), *events);
                       application.attach_events(std::move(events));
                       return {};
                     }});
  plugins.push_back({.name = "window",
                     .page_script = bridge::window_page_script(),
                     .initialize = commands(bridge::register_window_commands)});
  plugins.push_back({.name = "webview",
                     .page_script = {},
                     .initialize = commands(bridge::register_webview_commands)});
  plugins.push_back({.name = "app", .page_script = {}, .initialize = [](Application& application) -> Status {
                       bridge::register_app_commands(application.bridge()->commands());
                       return {};
                     }});
  for (const char* name : {"resources", "image", "menu", "tray", "__BRIDGE_CHANNEL__"}) {
    plugins.push_back({.name = name, .page_script = {}, .initialize = {}});
  }
  return plugins;
}

int run(Builder builder, const Platform& platform, std::ostream& err) {
  std::optional<Result<Manifest>> built;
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

  // Registration order: the program's plug-ins, then the built-in ones. The built-in ones are
  // initialised as they are registered, the program's afterwards.
  const std::size_t program_plugins = builder.plugins_.size();
  std::vector<Plugin> plugins = std::move(builder.plugins_);
  for (Plugin& plugin : built_in_plugins()) plugins.push_back(std::move(plugin));
  Application application(native, std::move(built->value()), std::move(plugins),
                          std::move(*invoke_key));
  auto bridge = bridge::Bridge::create(application, err);
  if (!bridge) return fatal(bridge.error());
  application.attach_bridge(std::move(*bridge));

  const std::vector<Plugin>& registered = application.plugins();
  std::vector<const Plugin*> initialisation_order;
  for (std::size_t i = program_plugins; i < registered.size(); ++i) {
    initialisation_order.push_back(&registered[i]);
  }
  for (std::size_t i = 0; i < program_plugins; ++i) initialisation_order.push_back(&registered[i]);
  for (const Plugin* plugin : initialisation_order) {
    if (!plugin->initialize) continue;
    if (Status initialized = plugin->initialize(application); !initialized) {
      return fatal(initialized.error());
    }
  }

  SetupHook setup = std::move(builder.setup_);
  return native.run([&] {
    if (!setup) return;
    if (Status done = setup(application); !done) {
      err << "Failed to setup app: " << done.error().message << '\n';
      application.abort(fatal_status);
    }
  });
}

}  // namespace keymoor::app

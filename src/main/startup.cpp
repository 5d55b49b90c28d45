#include "main/startup.h"

#include <algorithm>
#include <iostream>
#include <optional>
#include <utility>

#include "app/manifest.h"
#include "main/invoke_key.h"
#include "main/runtime_folder.h"
#include "main/web_data.h"
#include "plugins/app/app_plugin.h"
#include "plugins/event/event_plugin.h"
#include "plugins/image/image_plugin.h"
#include "plugins/menu/menu_plugin.h"
#include "plugins/path/path_plugin.h"
#include "plugins/resources/resources_plugin.h"
#include "plugins/tray/tray_plugin.h"
#include "plugins/webview/webview_plugin.h"
#include "plugins/window/window_plugin.h"

namespace keymoor::startup {

Builder& Builder::plugin(app::Plugin plugin) {
  // Has to precede the move below, because the comparison still needs plugin.name. Registering A,
  // B and A again leaves B, A.
  std::erase_if(plugins_, [&](const app::Plugin& p) { return p.name == plugin.name; });
  plugins_.push_back(std::move(plugin));
  return *this;
}

Builder& Builder::setup(SetupHook hook) {
  setup_ = std::move(hook);
  return *this;
}

Builder& Builder::later_start(LaterStartHook hook) {
  later_start_ = std::move(hook);
  return *this;
}

std::vector<app::Plugin> built_in_plugins() {
  std::vector<app::Plugin> plugins;
  plugins.push_back(plugins::path_plugin());
  plugins.push_back(plugins::event_plugin());
  plugins.push_back(plugins::window_plugin());
  plugins.push_back(plugins::webview_plugin());
  plugins.push_back(plugins::app_plugin());
  plugins.push_back(plugins::resources_plugin());
  plugins.push_back(plugins::image_plugin());
  plugins.push_back(plugins::menu_plugin());
  plugins.push_back(plugins::tray_plugin());
  // Has neither a page script nor an initialiser, so the initialisation loop in run passes over
  // it.
  plugins.push_back({.name = "__BRIDGE_CHANNEL__", .page_script = {}, .initialize = {}});
  return plugins;
}

int run(Builder builder, const Platform& platform, std::ostream& err) {
  std::optional<Result<app::Manifest>> built;
  Status started = platform.run_on_thread_with_stack(manifest_thread_stack_bytes,
                                                     [&built] { built = app::build_manifest(); });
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

  // The engine takes its folders with the first web view.
  keep_web_data(native, built->value().identifier, err);

  // One program per profile: a later start hands over to the running one and ends here. The
  // running one hears of it only while its loop runs, when `running` is set.
  app::Application* running = nullptr;
  if (auto folders = web_data_folders(native, built->value().identifier)) {
    auto claim = native.claim_profile(folders->data, [&running, hook = builder.later_start_] {
      if (running != nullptr && hook) hook(*running);
    });
    if (!claim) return fatal(claim.error());
    if (*claim == platform::ProfileClaim::HandedOver) return 0;
  }

  auto invoke_key = make_invoke_key(native);
  if (!invoke_key) return fatal(invoke_key.error());

  // Registration order: the program's plug-ins, then the built-in ones. The built-in ones are
  // initialised as they are registered, the program's afterwards.
  const std::size_t program_plugins = builder.plugins_.size();
  std::vector<app::Plugin> plugins = std::move(builder.plugins_);
  for (app::Plugin& plugin : built_in_plugins()) plugins.push_back(std::move(plugin));
  app::Application application(native, std::move(built->value()), std::move(plugins),
                               std::move(*invoke_key));
  if (Status bridge = application.start_bridge(err); !bridge) return fatal(bridge.error());

  const std::vector<app::Plugin>& registered = application.plugins();
  std::vector<const app::Plugin*> initialisation_order;
  for (std::size_t i = program_plugins; i < registered.size(); ++i) {
    initialisation_order.push_back(&registered[i]);
  }
  for (std::size_t i = 0; i < program_plugins; ++i) initialisation_order.push_back(&registered[i]);
  for (const app::Plugin* plugin : initialisation_order) {
    if (!plugin->initialize) continue;
    if (Status initialized = plugin->initialize(application); !initialized) {
      return fatal(initialized.error());
    }
  }

  SetupHook setup = std::move(builder.setup_);
  running = &application;
  const int status = native.run([&] {
    if (!setup) return;
    if (Status done = setup(application); !done) {
      // The user closed the window while it was being made: the program ends as asked.
      if (application.exiting()) return;
      err << "Failed to setup app: " << done.error().message << '\n';
      application.abort(fatal_status);
    }
  });
  running = nullptr;
  return status;
}

}  // namespace keymoor::startup

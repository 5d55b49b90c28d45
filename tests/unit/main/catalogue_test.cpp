#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "bridge/bridge.h"
#include "bridge/channels/channel.h"
#include "main/startup.h"
#include "plugins/shell/shell_plugin.h"
#include "support/app_fixture.h"

namespace keymoor::startup {
namespace {

// Every command the permission table admits has a handler once the program's plug-ins are set
// up, except the three that this shell deliberately leaves to the not-found answer and the
// channel fetch, which the bridge answers itself.
TEST(Catalogue, EveryAdmittedCommandIsImplemented) {
  auto state = std::make_shared<testing::FakeState>();
  testing::FakeShell shell(state);
  std::vector<app::Plugin> plugins{plugins::shell_plugin()};
  for (app::Plugin& plugin : built_in_plugins()) plugins.push_back(std::move(plugin));
  app::Application application(shell, app::build_manifest().value(), std::move(plugins), "key");
  std::ostringstream diagnostics;
  ASSERT_TRUE(application.start_bridge(diagnostics));
  for (const app::Plugin& plugin : application.plugins()) {
    if (!plugin.initialize) continue;
    ASSERT_TRUE(plugin.initialize(application)) << plugin.name;
  }

  const std::set<std::string> unimplemented = {"plugin:app|register_listener",
                                               "plugin:app|remove_listener",
                                               "plugin:webview|internal_toggle_devtools",
                                               std::string(bridge::channel_fetch_command)};
  const bridge::Bridge& bridge = *application.bridge();
  std::size_t admitted = 0;
  for (const auto& [command, entries] : bridge.permissions().data().table.allowed) {
    SCOPED_TRACE(command);
    ++admitted;
    const bool handled = application.bridge()->commands().find(command) != nullptr;
    EXPECT_EQ(handled, !unimplemented.contains(command));
  }
  EXPECT_EQ(admitted, 89U);
}

}  // namespace
}  // namespace keymoor::startup

#pragma once

#include <memory>

#include "app/application.h"
#include "app/manifest.h"
#include "support/fake_shell.h"

namespace keymoor::testing {

// An application on the fake shell with the shipped manifest, outside the start-up sequence.
struct AppFixture {
  std::shared_ptr<FakeState> state = std::make_shared<FakeState>();
  FakeShell shell{state};
  app::Application application{shell, app::build_manifest().value(), {}, "test-invoke-key"};
};

}  // namespace keymoor::testing

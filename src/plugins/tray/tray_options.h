#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

#include "app/resource_table.h"
#include "plugins/tray/page_tray.h"
#include "support/error.h"

namespace keymoor::plugins {

// The `options` argument of a new tray icon: an object whose members are all optional (absent
// and null alike). `showMenuOnLeftClick` is the newer name of `menuOnLeftClick` and wins when
// both are given. Images and menus are looked up in `table`. A member of the wrong type is the
// argument error of `options`, naming the member.
Result<TrayOptions> tray_options_from_argument(const nlohmann::json& value,
                                               const app::ResourceTable& table,
                                               std::string_view command);

}  // namespace keymoor::plugins

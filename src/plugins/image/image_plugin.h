#pragma once

#include "app/plugin.h"

namespace keymoor::plugins {

// The image plug-in: "new", "rgba" and "size" on images in the calling web view's resource
// table; "from_bytes" and "from_path" always fail, as nothing here decodes images.
app::Plugin image_plugin();

}  // namespace keymoor::plugins

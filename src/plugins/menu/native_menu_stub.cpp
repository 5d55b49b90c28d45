// TEMPORARY: stands in for the menu plug-in's own lookup until it lands; replaced at merge.
#include "plugins/menu/native_menu.h"

namespace keymoor::plugins {

Result<std::shared_ptr<NativeMenu>> menu_from_reference(const nlohmann::json&,
                                                        const app::ResourceTable&,
                                                        std::string_view, std::string_view) {
  return fail("unexpected menu item kind");
}

}  // namespace keymoor::plugins

/*
 * Turns a menu description into a tree of GTK widgets and routes the choice of an item back to one
 * handler. build_menu moves the handler into shared storage, then fill_menu and build_item call
 * each other to descend through submenus. Each item that can be chosen carries its own id and a
 * share of the handler, which on_item_activate uses when GTK emits "activate". The text helpers
 * translate labels and accelerator strings into GTK's forms.
 */
#include "platform/linux/menus.h"

#include <cstdlib>
#include <memory>
#include <utility>

namespace keymoor::platform::gtk {
namespace {

// Belongs to the signal connection, whose destroy callback deletes it when the item goes away.
struct ItemActivation {
  std::shared_ptr<MenuHandler> handler;
  std::string id;
};

void on_item_activate(GtkMenuItem*, gpointer data) {
  auto* activation = static_cast<ItemActivation*>(data);
  // The handler may replace this very menu; keep it alive for the call.
  std::shared_ptr<MenuHandler> handler = activation->handler;
  // Calling an empty std::function would throw, so a menu built without a handler ignores the
  // choice.
  if (*handler) (*handler)(activation->id);
}

// Changes ASCII letters only, so the result does not depend on the locale and bytes of UTF-8
// sequences stay as they are.
std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Tries the table, then function keys, then a single character, then GDK's own key names; 0 means
// no key was found.
unsigned key_from_name(std::string_view name) {
  const std::string key = lower(name);
  struct Named {
    const char* name;
    unsigned key;
  };
  static constexpr Named named[] = {
      {"plus", GDK_KEY_plus},         {"minus", GDK_KEY_minus},       {"space", GDK_KEY_space},
      {"tab", GDK_KEY_Tab},           {"enter", GDK_KEY_Return},      {"return", GDK_KEY_Return},
      {"escape", GDK_KEY_Escape},     {"esc", GDK_KEY_Escape},        {"backspace", GDK_KEY_BackSpace},
      {"delete", GDK_KEY_Delete},     {"insert", GDK_KEY_Insert},     {"home", GDK_KEY_Home},
      {"end", GDK_KEY_End},           {"pageup", GDK_KEY_Page_Up},    {"pagedown", GDK_KEY_Page_Down},
      {"up", GDK_KEY_Up},             {"down", GDK_KEY_Down},         {"left", GDK_KEY_Left},
      {"right", GDK_KEY_Right},       {"arrowup", GDK_KEY_Up},        {"arrowdown", GDK_KEY_Down},
      {"arrowleft", GDK_KEY_Left},    {"arrowright", GDK_KEY_Right},  {"comma", GDK_KEY_comma},
      {"period", GDK_KEY_period},     {"slash", GDK_KEY_slash},       {"backslash", GDK_KEY_backslash},
      {"semicolon", GDK_KEY_semicolon}, {"quote", GDK_KEY_apostrophe}, {"equal", GDK_KEY_equal},
  };
  for (const Named& entry : named) {
    if (key == entry.name) return entry.key;
  }
  // A lone "f" is too short for this branch and is treated as a letter below. For "f5", number is
  // 5 and the result is GDK_KEY_F1 + 4, as the F key values are consecutive.
  if (key.size() >= 2 && key.size() <= 3 && key[0] == 'f') {
    const int number = std::atoi(key.c_str() + 1);
    if (number >= 1 && number <= 24) return GDK_KEY_F1 + static_cast<unsigned>(number - 1);
  }
  if (name.size() == 1) return gdk_unicode_to_keyval(static_cast<unsigned char>(lower(name)[0]));
  // GDK's key names are case-sensitive, so the lookup uses the caller's spelling, not the lowered
  // one.
  const std::string original(name);
  const unsigned found = gdk_keyval_from_name(original.c_str());
  return found == GDK_KEY_VoidSymbol ? 0 : found;
}

// Declared ahead because fill_menu and build_item are mutually recursive.
GtkWidget* build_item(const MenuItem& item, const std::shared_ptr<MenuHandler>& handler);

void fill_menu(GtkWidget* menu, const std::vector<MenuItem>& items,
               const std::shared_ptr<MenuHandler>& handler) {
  for (const MenuItem& item : items) {
    GtkWidget* widget = build_item(item, handler);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), widget);
  }
}

GtkWidget* build_item(const MenuItem& item, const std::shared_ptr<MenuHandler>& handler) {
  if (item.kind == MenuItemKind::Separator) {
    GtkWidget* separator = gtk_separator_menu_item_new();
    gtk_widget_show(separator);
    return separator;
  }
  const std::string label = mnemonic_label(item.text);
  GtkWidget* widget = item.kind == MenuItemKind::Check
                          ? gtk_check_menu_item_new_with_mnemonic(label.c_str())
                          : gtk_menu_item_new_with_mnemonic(label.c_str());
  // Must come before "activate" is connected below: changing the mark emits that signal, and the
  // handler would run while the menu is still being built.
  if (item.kind == MenuItemKind::Check) {
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), item.checked);
  }
  gtk_widget_set_sensitive(widget, item.enabled);
  unsigned key = 0;
  GdkModifierType modifiers{};
  if (item.accelerator && parse_accelerator(*item.accelerator, &key, &modifiers)) {
    // Shown beside the text; the page, not the menu, acts on the keys.
    GtkWidget* accel_label = gtk_bin_get_child(GTK_BIN(widget));
    if (GTK_IS_ACCEL_LABEL(accel_label)) {
      gtk_accel_label_set_accel(GTK_ACCEL_LABEL(accel_label), key, modifiers);
    }
  }
  // A submenu's entry gets no activation, so its id is never reported; its children share the same
  // handler.
  if (item.kind == MenuItemKind::Submenu) {
    GtkWidget* submenu = gtk_menu_new();
    fill_menu(submenu, item.children, handler);
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), submenu);
  } else {
    g_signal_connect_data(widget, "activate", G_CALLBACK(on_item_activate),
                          new ItemActivation{handler, item.id},
                          [](gpointer data, GClosure*) { delete static_cast<ItemActivation*>(data); },
                          GConnectFlags{});
  }
  gtk_widget_show(widget);
  return widget;
}

}  // namespace

// One pass over the bytes: "R&&D_x &Go" becomes "R&D__x _Go". The underscore is doubled because
// GTK would otherwise take it for a mnemonic mark.
std::string mnemonic_label(std::string_view text) {
  std::string label;
  label.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '&') {
      if (i + 1 < text.size() && text[i + 1] == '&') {
        label.push_back('&');
        ++i;
      } else {
        label.push_back('_');
      }
    } else if (c == '_') {
      label.append("__");
    } else {
      label.push_back(c);
    }
  }
  return label;
}

// Parts before the last must be modifiers, in any letter case, and the last part is the key.
// "CmdOrCtrl+Shift+Q" gives the control and shift masks with the key for q. The outputs are
// written only on success.
bool parse_accelerator(std::string_view text, unsigned* key, GdkModifierType* modifiers) {
  unsigned mods = 0;
  unsigned found = 0;
  std::size_t start = 0;
  // The bound includes text.size() so that "Ctrl+" gets one more turn with an empty last part,
  // which names no key and makes the parse fail.
  while (start <= text.size()) {
    std::size_t end = text.find('+', start);
    // "Ctrl++" names the plus key: an empty part before the end is the key itself.
    if (end == start && end + 1 == text.size()) end = std::string_view::npos;
    std::string_view part = text.substr(start, end == std::string_view::npos ? text.size() - start : end - start);
    const std::string name = lower(part);
    if (end == std::string_view::npos) {
      found = key_from_name(part);
      break;
    }
    if (name == "ctrl" || name == "control" || name == "cmdorctrl" || name == "commandorcontrol" ||
        name == "cmd" || name == "command") {
      mods |= GDK_CONTROL_MASK;
    } else if (name == "shift") {
      mods |= GDK_SHIFT_MASK;
    } else if (name == "alt" || name == "option") {
      mods |= GDK_MOD1_MASK;
    } else if (name == "super" || name == "meta") {
      mods |= GDK_SUPER_MASK;
    } else {
      return false;
    }
    start = end + 1;
  }
  // 0 is key_from_name's answer for an unknown name, so it cannot stand for a real key.
  if (found == 0) return false;
  *key = found;
  *modifiers = static_cast<GdkModifierType>(mods);
  return true;
}

GtkWidget* build_menu(const MenuDescription& description, MenuHandler handler) {
  // The items hold the only lasting shares, so the handler is destroyed with the last of them.
  auto shared = std::make_shared<MenuHandler>(std::move(handler));
  GtkWidget* menu = gtk_menu_new();
  // Turns the floating reference of a new widget into one the caller owns and must release.
  g_object_ref_sink(menu);
  fill_menu(menu, description.items, shared);
  return menu;
}

}  // namespace keymoor::platform::gtk

#include "platform/linux/menus/menus.h"

#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/linux/icons/pixbuf.h"

namespace keymoor::platform::gtk {
namespace {

constexpr char state_key[] = "keymoor-menu";

// What every item of one menu shares.
struct MenuLink {
  MenuHandler handler;
  // For a menu attached to no window: the web view of the window that had the focus when the
  // menu opened. The menu's own grab takes the focus from that window before an item is chosen.
  GWeakRef focused_view;

  MenuLink() { g_weak_ref_init(&focused_view, nullptr); }
  ~MenuLink() { g_weak_ref_clear(&focused_view); }
  MenuLink(const MenuLink&) = delete;
  MenuLink& operator=(const MenuLink&) = delete;
};

// What an item's "activate" handler needs. Owned by the signal connection, so it lives as long
// as the item; update_menu rewrites it in place.
struct Activation {
  std::shared_ptr<MenuLink> link;
  std::string id;
  MenuRole role = MenuRole::None;
  bool checked = false;  // as the core last described it
  gulong connection = 0;  // the "activate" handler that holds this
};

struct ItemState {
  MenuItemKind kind = MenuItemKind::Normal;
  GtkWidget* widget = nullptr;
  GtkWidget* label = nullptr;        // a GtkAccelLabel; none for separators
  GtkWidget* image = nullptr;        // only for Normal items built with an icon
  Activation* activation = nullptr;  // none for separators and submenus
  unsigned key = 0;                  // the accelerator shown or registered, 0 for none
  GdkModifierType modifiers{};
  std::vector<ItemState> children;  // Submenu items only
};

// Kept on the top menu shell for as long as the shell object exists.
struct MenuState {
  std::shared_ptr<MenuLink> link;
  GtkAccelGroup* accelerators = nullptr;  // owned reference, or none
  std::vector<ItemState> items;

  MenuState() = default;
  MenuState(const MenuState&) = delete;
  MenuState& operator=(const MenuState&) = delete;
  ~MenuState() {
    if (accelerators != nullptr) g_object_unref(accelerators);
  }
};

MenuState* state_of(GtkWidget* menu) {
  return static_cast<MenuState*>(g_object_get_data(G_OBJECT(menu), state_key));
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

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
  if (key.size() >= 2 && key.size() <= 3 && key[0] == 'f') {
    const int number = std::atoi(key.c_str() + 1);
    if (number >= 1 && number <= 24) return GDK_KEY_F1 + static_cast<unsigned>(number - 1);
  }
  if (name.size() == 1) return gdk_unicode_to_keyval(static_cast<unsigned char>(lower(name)[0]));
  const std::string original(name);
  const unsigned found = gdk_keyval_from_name(original.c_str());
  return found == GDK_KEY_VoidSymbol ? 0 : found;
}

const char* editing_command(MenuRole role) {
  switch (role) {
    case MenuRole::Copy: return WEBKIT_EDITING_COMMAND_COPY;
    case MenuRole::Cut: return WEBKIT_EDITING_COMMAND_CUT;
    case MenuRole::Paste: return WEBKIT_EDITING_COMMAND_PASTE;
    case MenuRole::SelectAll: return WEBKIT_EDITING_COMMAND_SELECT_ALL;
    case MenuRole::Undo: return WEBKIT_EDITING_COMMAND_UNDO;
    case MenuRole::Redo: return WEBKIT_EDITING_COMMAND_REDO;
    case MenuRole::None: return nullptr;
  }
  return nullptr;
}

WebKitWebView* web_view_in(GtkWidget* widget) {
  if (WEBKIT_IS_WEB_VIEW(widget)) return WEBKIT_WEB_VIEW(widget);
  if (!GTK_IS_CONTAINER(widget)) return nullptr;
  WebKitWebView* found = nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
  for (GList* child = children; child != nullptr && found == nullptr; child = child->next) {
    found = web_view_in(GTK_WIDGET(child->data));
  }
  g_list_free(children);
  return found;
}

// The top-level window that shows the item, in its menu bar or in a popup menu attached to it;
// null for a menu attached to no window. A GtkMenu lives in a popup window of its own, so the
// way up from a menu goes through the widget it is attached to.
GtkWidget* window_showing(GtkWidget* item) {
  GtkWidget* widget = item;
  while (widget != nullptr) {
    if (GTK_IS_MENU(widget)) {
      widget = gtk_menu_get_attach_widget(GTK_MENU(widget));
    } else if (GTK_IS_WINDOW(widget)) {
      return widget;
    } else {
      widget = gtk_widget_get_parent(widget);
    }
  }
  return nullptr;
}

WebKitWebView* focused_web_view() {
  WebKitWebView* found = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* window = windows; window != nullptr && found == nullptr; window = window->next) {
    auto* candidate = GTK_WINDOW(window->data);
    if (gtk_window_is_active(candidate)) found = web_view_in(GTK_WIDGET(candidate));
  }
  g_list_free(windows);
  return found;
}

void run_role(MenuRole role, GtkWidget* item, MenuLink& link) {
  const char* command = editing_command(role);
  if (command == nullptr) return;
  if (GtkWidget* window = window_showing(item)) {
    if (WebKitWebView* view = web_view_in(window)) webkit_web_view_execute_editing_command(view, command);
    return;
  }
  if (gpointer view = g_weak_ref_get(&link.focused_view)) {
    webkit_web_view_execute_editing_command(WEBKIT_WEB_VIEW(view), command);
    g_object_unref(view);
  }
}

void on_popup_show(GtkWidget* menu, gpointer data) {
  // Runs before the loop has seen the focus go to the menu's grab.
  if (gtk_menu_get_attach_widget(GTK_MENU(menu)) != nullptr) return;
  g_weak_ref_set(&static_cast<MenuState*>(data)->link->focused_view, focused_web_view());
}

// Setting a check item's state emits "activate"; that must not read as the user's choice.
void set_checked_quietly(GtkWidget* widget, const Activation& activation, bool checked) {
  g_signal_handler_block(widget, activation.connection);
  gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), checked);
  g_signal_handler_unblock(widget, activation.connection);
}

void on_item_activate(GtkMenuItem* item, gpointer data) {
  auto* activation = static_cast<Activation*>(data);
  // The handler may update or discard this very menu, which frees `activation`: what the
  // call needs is copied first, the handler included.
  const std::shared_ptr<MenuLink> link = activation->link;
  const MenuHandler handler = link->handler;
  const std::string id = activation->id;
  const MenuRole role = activation->role;
  if (GTK_IS_CHECK_MENU_ITEM(item)) {
    // GTK has flipped the mark already. The core owns the state and sends it again when it
    // flips, so until then the mark shows what the core last said.
    set_checked_quietly(GTK_WIDGET(item), *activation, activation->checked);
  }
  run_role(role, GTK_WIDGET(item), *link);
  if (handler) handler(id);
}

void set_icon_pixels(GtkWidget* image, const std::optional<ImageView>& icon) {
  GdkPixbuf* pixbuf = icon ? pixbuf_from_image(*icon) : nullptr;
  if (pixbuf == nullptr) {
    gtk_image_clear(GTK_IMAGE(image));
    return;
  }
  int side = 16;
  gtk_icon_size_lookup(GTK_ICON_SIZE_MENU, &side, nullptr);
  // Drawn at the screen's scale so that the pixels stay sharp where there are enough of them.
  const int scale = std::max(1, gdk_window_get_scale_factor(gdk_get_default_root_window()));
  const int limit = side * scale;
  const int width = gdk_pixbuf_get_width(pixbuf);
  const int height = gdk_pixbuf_get_height(pixbuf);
  if (width > limit || height > limit) {
    const double fit = std::min(static_cast<double>(limit) / width, static_cast<double>(limit) / height);
    GdkPixbuf* scaled =
        gdk_pixbuf_scale_simple(pixbuf, std::max(1, static_cast<int>(width * fit)),
                                std::max(1, static_cast<int>(height * fit)), GDK_INTERP_BILINEAR);
    g_object_unref(pixbuf);
    pixbuf = scaled;
    if (pixbuf == nullptr) {
      gtk_image_clear(GTK_IMAGE(image));
      return;
    }
  }
  cairo_surface_t* surface = gdk_cairo_surface_create_from_pixbuf(pixbuf, scale, nullptr);
  gtk_image_set_from_surface(GTK_IMAGE(image), surface);
  cairo_surface_destroy(surface);
  g_object_unref(pixbuf);
}

void set_accelerator(ItemState& state, const std::optional<std::string>& text,
                     GtkAccelGroup* accelerators) {
  unsigned key = 0;
  GdkModifierType modifiers{};
  if (text && !parse_accelerator(*text, &key, &modifiers)) key = 0;
  if (key == 0) modifiers = GdkModifierType{};
  if (key == state.key && modifiers == state.modifiers) return;
  // A submenu's entry opens its submenu when activated; its shortcut would act on nothing.
  const bool registered = accelerators != nullptr && state.kind != MenuItemKind::Submenu;
  if (registered && state.key != 0) {
    gtk_widget_remove_accelerator(state.widget, accelerators, state.key, state.modifiers);
  }
  state.key = key;
  state.modifiers = modifiers;
  if (registered) {
    // The label shows what is registered for its item.
    if (key != 0) {
      gtk_widget_add_accelerator(state.widget, "activate", accelerators, key, modifiers,
                                 GTK_ACCEL_VISIBLE);
    }
  } else {
    gtk_accel_label_set_accel(GTK_ACCEL_LABEL(state.label), key, modifiers);
  }
}

// Everything about an item that can change without rebuilding it.
void apply(ItemState& state, const MenuItem& item, GtkAccelGroup* accelerators) {
  if (state.kind == MenuItemKind::Separator) return;
  gtk_label_set_text_with_mnemonic(GTK_LABEL(state.label), mnemonic_label(item.text).c_str());
  gtk_widget_set_sensitive(state.widget, item.enabled);
  set_accelerator(state, item.accelerator, accelerators);
  if (state.image != nullptr) set_icon_pixels(state.image, item.icon);
  if (state.activation != nullptr) {
    state.activation->id = item.id;
    state.activation->role = item.role;
    state.activation->checked = item.checked;
  }
  if (state.kind == MenuItemKind::Check) set_checked_quietly(state.widget, *state.activation, item.checked);
}

ItemState build_item(const MenuItem& item, const std::shared_ptr<MenuLink>& link,
                     GtkAccelGroup* accelerators);

void fill_menu(GtkWidget* shell, const std::vector<MenuItem>& items,
               const std::shared_ptr<MenuLink>& link, GtkAccelGroup* accelerators,
               std::vector<ItemState>& states) {
  states.reserve(items.size());
  for (const MenuItem& item : items) {
    states.push_back(build_item(item, link, accelerators));
    gtk_menu_shell_append(GTK_MENU_SHELL(shell), states.back().widget);
  }
}

ItemState build_item(const MenuItem& item, const std::shared_ptr<MenuLink>& link,
                     GtkAccelGroup* accelerators) {
  ItemState state;
  state.kind = item.kind;
  if (item.kind == MenuItemKind::Separator) {
    state.widget = gtk_separator_menu_item_new();
    gtk_widget_show(state.widget);
    return state;
  }
  state.widget = item.kind == MenuItemKind::Check ? gtk_check_menu_item_new() : gtk_menu_item_new();
  // The label GTK would make itself, built by hand so that an icon can sit beside it
  // (GtkImageMenuItem is deprecated).
  state.label = gtk_accel_label_new("");
  gtk_label_set_use_underline(GTK_LABEL(state.label), TRUE);
  gtk_label_set_xalign(GTK_LABEL(state.label), 0.0F);
  gtk_accel_label_set_accel_widget(GTK_ACCEL_LABEL(state.label), state.widget);
  if (item.kind == MenuItemKind::Normal && item.icon) {
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    state.image = gtk_image_new();
    gtk_box_pack_start(GTK_BOX(box), state.image, FALSE, FALSE, 0);
    gtk_box_pack_end(GTK_BOX(box), state.label, TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(state.widget), box);
    gtk_widget_show_all(box);
  } else {
    gtk_container_add(GTK_CONTAINER(state.widget), state.label);
    gtk_widget_show(state.label);
  }
  if (item.kind == MenuItemKind::Submenu) {
    GtkWidget* submenu = gtk_menu_new();
    fill_menu(submenu, item.children, link, accelerators, state.children);
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(state.widget), submenu);
  } else {
    state.activation = new Activation{link, item.id, item.role, item.checked};
    state.activation->connection = g_signal_connect_data(
        state.widget, "activate", G_CALLBACK(on_item_activate), state.activation,
        [](gpointer data, GClosure*) { delete static_cast<Activation*>(data); }, GConnectFlags{});
  }
  apply(state, item, accelerators);
  gtk_widget_show(state.widget);
  return state;
}

bool same_shape(const std::vector<ItemState>& built, const std::vector<MenuItem>& items) {
  if (built.size() != items.size()) return false;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const ItemState& state = built[i];
    const MenuItem& item = items[i];
    if (state.kind != item.kind) return false;
    const bool has_image = state.image != nullptr;
    if (item.kind == MenuItemKind::Normal && has_image != item.icon.has_value()) return false;
    if (item.kind == MenuItemKind::Submenu && !same_shape(state.children, item.children)) return false;
  }
  return true;
}

void apply_all(std::vector<ItemState>& built, const std::vector<MenuItem>& items,
               GtkAccelGroup* accelerators) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    apply(built[i], items[i], accelerators);
    apply_all(built[i].children, items[i].children, accelerators);
  }
}

gboolean destroy_later(gpointer menu) {
  gtk_widget_destroy(GTK_WIDGET(menu));
  g_object_unref(menu);
  return G_SOURCE_REMOVE;
}

}  // namespace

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

bool parse_accelerator(std::string_view text, unsigned* key, GdkModifierType* modifiers) {
  unsigned mods = 0;
  unsigned found = 0;
  std::size_t start = 0;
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
  if (found == 0) return false;
  *key = found;
  *modifiers = static_cast<GdkModifierType>(mods);
  return true;
}

GtkWidget* build_menu(MenuForm form, const MenuDescription& description, MenuHandler handler,
                      GtkAccelGroup* accelerators) {
  auto* state = new MenuState;
  state->link = std::make_shared<MenuLink>();
  state->link->handler = std::move(handler);
  if (accelerators != nullptr) state->accelerators = GTK_ACCEL_GROUP(g_object_ref(accelerators));
  GtkWidget* menu = form == MenuForm::Bar ? gtk_menu_bar_new() : gtk_menu_new();
  g_object_ref_sink(menu);
  fill_menu(menu, description.items, state->link, accelerators, state->items);
  g_object_set_data_full(G_OBJECT(menu), state_key, state,
                         [](gpointer data) { delete static_cast<MenuState*>(data); });
  if (form == MenuForm::Popup) g_signal_connect(menu, "show", G_CALLBACK(on_popup_show), state);
  return menu;
}

bool update_menu(GtkWidget* menu, const MenuDescription& description, MenuHandler handler) {
  MenuState* state = state_of(menu);
  if (state == nullptr || !same_shape(state->items, description.items)) return false;
  apply_all(state->items, description.items, state->accelerators);
  // Activations copy the handler before calling it, so this may run from within one.
  state->link->handler = std::move(handler);
  return true;
}

void discard_menu(GtkWidget* menu) {
  if (MenuState* state = state_of(menu)) state->link->handler = nullptr;
  gtk_menu_shell_deactivate(GTK_MENU_SHELL(menu));
  if (GtkWidget* parent = gtk_widget_get_parent(menu); parent != nullptr && !GTK_IS_MENU(menu)) {
    gtk_container_remove(GTK_CONTAINER(parent), menu);
  }
  // Not at once: this may be the menu whose item is being activated.
  g_idle_add(destroy_later, menu);
}

}  // namespace keymoor::platform::gtk

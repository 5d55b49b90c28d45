#include "platform/linux/window/context_menu.h"

namespace keymoor::platform::gtk {
namespace {

// An allow list: an action that a later engine adds stays out until it is judged here.
bool safe(WebKitContextMenuAction action) {
  switch (action) {
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_URL_TO_CLIPBOARD:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_VIDEO_LINK_TO_CLIPBOARD:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_AUDIO_LINK_TO_CLIPBOARD:
    case WEBKIT_CONTEXT_MENU_ACTION_GO_BACK:
    case WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD:
    case WEBKIT_CONTEXT_MENU_ACTION_STOP:
    case WEBKIT_CONTEXT_MENU_ACTION_RELOAD:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY:
    case WEBKIT_CONTEXT_MENU_ACTION_CUT:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT:
    case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
    case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
    case WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS:
    case WEBKIT_CONTEXT_MENU_ACTION_UNICODE:
    case WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI:
    case WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS:
    case WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND:
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING:
    case WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING:
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_GRAMMAR:
    case WEBKIT_CONTEXT_MENU_ACTION_FONT_MENU:
    case WEBKIT_CONTEXT_MENU_ACTION_BOLD:
    case WEBKIT_CONTEXT_MENU_ACTION_ITALIC:
    case WEBKIT_CONTEXT_MENU_ACTION_UNDERLINE:
    case WEBKIT_CONTEXT_MENU_ACTION_OUTLINE:
    case WEBKIT_CONTEXT_MENU_ACTION_TOGGLE_MEDIA_CONTROLS:
    case WEBKIT_CONTEXT_MENU_ACTION_TOGGLE_MEDIA_LOOP:
    case WEBKIT_CONTEXT_MENU_ACTION_ENTER_VIDEO_FULLSCREEN:
    case WEBKIT_CONTEXT_MENU_ACTION_MEDIA_PLAY:
    case WEBKIT_CONTEXT_MENU_ACTION_MEDIA_PAUSE:
    case WEBKIT_CONTEXT_MENU_ACTION_MEDIA_MUTE:
      return true;
    default:
      // The new-window, download-to-disk and inspector actions, the embedder's own (none are
      // added) and whatever is unknown.
      return false;
  }
}

// Removes the unsafe items of `menu` and of its submenus; true when something worth showing
// is left.
bool trim(WebKitContextMenu* menu) {
  bool after_item = false;  // the last item kept is not a separator
  WebKitContextMenuItem* last_kept = nullptr;
  // Copied: removing an item changes the menu's own list.
  GList* items = g_list_copy(webkit_context_menu_get_items(menu));
  for (GList* node = items; node != nullptr; node = node->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(node->data);
    bool keep;
    if (webkit_context_menu_item_is_separator(item)) {
      keep = after_item;  // none first, none doubled
    } else if (WebKitContextMenu* submenu = webkit_context_menu_item_get_submenu(item)) {
      keep = trim(submenu) && (webkit_context_menu_item_get_stock_action(item) ==
                                   WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION ||
                               safe(webkit_context_menu_item_get_stock_action(item)));
    } else {
      keep = safe(webkit_context_menu_item_get_stock_action(item));
    }
    if (keep) {
      after_item = !webkit_context_menu_item_is_separator(item);
      last_kept = item;
    } else {
      webkit_context_menu_remove(menu, item);
    }
  }
  g_list_free(items);
  if (last_kept != nullptr && webkit_context_menu_item_is_separator(last_kept)) {
    webkit_context_menu_remove(menu, last_kept);
  }
  return webkit_context_menu_get_n_items(menu) > 0;
}

}  // namespace

bool keep_safe_context_menu_items(WebKitContextMenu* menu) { return trim(menu); }

}  // namespace keymoor::platform::gtk

/*
 * Builds the quotas of one web view, pairing each limit with the text for a refusal; listeners get
 * only a text here, as no quota counts them.
 */
#include "bridge/page_limits.h"

namespace keymoor::bridge {

using support::Quota;
using support::too_many_text;

// Objects and places are charged to separate quotas of equal size, so filling one leaves the
// other's room untouched.
PageLimits::PageLimits()
    : image_bytes(Quota::create(kPageImageBytes, std::string(kPageImageBytesText))),
      tray_icons(Quota::create(kPageTrayIcons, too_many_text("tray icons", kPageTrayIcons))),
      menu_objects(Quota::create(kPageMenuItems, too_many_menu_items_text())),
      menu_places(Quota::create(kPageMenuItems, too_many_menu_items_text())),
      channels(Quota::create(kPageChannels, too_many_text("channels", kPageChannels))),
      calls_in_flight(Quota::create(kPageCallsInFlight,
                                    too_many_text("calls in flight", kPageCallsInFlight))) {}

std::string too_many_menu_items_text() {
  return too_many_text("menu items", kPageMenuItems);
}

std::string too_many_listeners_text() {
  return too_many_text("event listeners", kPageListeners);
}

}  // namespace keymoor::bridge

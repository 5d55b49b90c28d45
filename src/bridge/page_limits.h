#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "support/quota.h"

// How much the pages of one web view may hold at once. A page is the service's, but it may
// carry a hostile frame or script: each limit stands far above what the vault application
// uses and far below what would harm the process or the desktop, and a refusal names its limit.
// The limits belong to the web view, not to one document: what a page made and the web view
// still holds after a navigation (images, menus, tray icons and their channels, calls still on
// their way) keeps its share until it goes.
namespace keymoor::bridge {

// Pixels of images made from page data (made by the image plug-in, or given inline as an icon)
// that are still held anywhere: in the resource table, by a menu item, as an icon on its way.
// 256 icons of 256 x 256 pixels; a page that made hundreds of large images would hold a
// quarter of a gigabyte.
inline constexpr std::size_t kPageImageBytes = std::size_t{64} * 1024 * 1024;
inline constexpr std::string_view kPageImageBytesText =
    "too much image data for this page (limit 64 MiB)";
// Tray icons the pages made, each a real icon in the notification area until it is removed.
inline constexpr std::size_t kPageTrayIcons = 16;
// Menu objects the pages made (menus, submenus, items), and separately the places items take
// in menus (one item may sit in many). A description of a shown menu holds no more entries
// than this either (kMaxDescribedEntries).
inline constexpr std::size_t kPageMenuItems = 4096;
// Event listeners of the web view's current document. The bridge's own benchmarks deliver to
// 10,000 of them in one page.
inline constexpr std::size_t kPageListeners = 16384;
// Page channels still open. Only menu objects and tray icons take them, one each, so the limits
// above keep well below this one; it stands behind them should anything else come to hold one.
inline constexpr std::size_t kPageChannels = 8192;
// Asynchronous commands taken in and not yet answered. Each holds its arguments, up to a whole
// message, until it answers; a burst of thousands of calls at once still fits.
inline constexpr std::size_t kPageCallsInFlight = 4096;

// The quotas of one web view. Each is shared by every thread that charges it.
struct PageLimits {
  PageLimits();

  std::shared_ptr<support::Quota> image_bytes;
  std::shared_ptr<support::Quota> tray_icons;
  std::shared_ptr<support::Quota> menu_objects;
  std::shared_ptr<support::Quota> menu_places;
  std::shared_ptr<support::Quota> channels;
  std::shared_ptr<support::Quota> calls_in_flight;
};

// The refusal of the limit on menu items (objects and places alike).
std::string too_many_menu_items_text();
// The refusal of the listener limit; the listener registry counts those itself, since a new
// document drops them all at once.
std::string too_many_listeners_text();

}  // namespace keymoor::bridge

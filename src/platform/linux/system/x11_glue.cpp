/*
 * Wraps the direct X11 work: reading the server time, finding the widget behind an X window, and
 * asking the window manager how large its frame would be. The estimate creates an unmapped probe
 * window, sends the request to the root window and waits for the answer as a property on the
 * probe. Each function checks that it deals with an X11 object before using X11-only calls, and
 * otherwise returns 0, nothing or null.
 */
#include "platform/linux/system/x11_glue.h"

#include <X11/Xatom.h>
#include <gdk/gdkx.h>
#include <poll.h>

#include <chrono>

namespace keymoor::platform::gtk {
namespace {

std::optional<X11FrameExtents> read_frame_extents(Display* display, ::Window window, Atom property) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  // The length of 4 counts 32-bit units, one for each side; False leaves the property in place.
  int status = XGetWindowProperty(display, window, property, 0, 4, False, XA_CARDINAL, &type,
                                  &format, &count, &remaining, &data);
  std::optional<X11FrameExtents> extents;
  // A missing property also returns Success, but with type None and no items, so the type and
  // count must be checked too.
  if (status == Success && type == XA_CARDINAL && format == 32 && count == 4 && data != nullptr) {
    // Format-32 properties arrive as longs whatever the width of long.
    const auto* values = reinterpret_cast<const long*>(data);
    // The property lists its values as left, right, top, bottom, matching the order of the
    // struct's fields.
    extents = X11FrameExtents{static_cast<std::int32_t>(values[0]), static_cast<std::int32_t>(values[1]),
                              static_cast<std::int32_t>(values[2]), static_cast<std::int32_t>(values[3])};
  }
  // Xlib allocated the buffer, so it is freed even when its contents were rejected.
  if (data != nullptr) XFree(data);
  return extents;
}

}  // namespace

std::uint32_t x11_server_time(GdkWindow* window) {
  if (window == nullptr || !GDK_IS_X11_WINDOW(window)) return 0;
  return gdk_x11_get_server_time(window);
}

std::optional<X11FrameExtents> x11_estimate_frame_extents(GdkDisplay* gdk_display, int timeout_ms) {
  if (gdk_display == nullptr || !GDK_IS_X11_DISPLAY(gdk_display)) return std::nullopt;
  GdkScreen* screen = gdk_display_get_default_screen(gdk_display);
  // Asking first avoids waiting out the whole timeout when nobody would answer.
  if (!gdk_x11_screen_supports_net_wm_hint(
          screen, gdk_atom_intern_static_string("_NET_REQUEST_FRAME_EXTENTS"))) {
    return std::nullopt;
  }
  Display* display = GDK_DISPLAY_XDISPLAY(gdk_display);
  const ::Window root = GDK_WINDOW_XID(gdk_screen_get_root_window(screen));
  const Atom request = gdk_x11_get_xatom_by_name_for_display(gdk_display, "_NET_REQUEST_FRAME_EXTENTS");
  const Atom extents_atom = gdk_x11_get_xatom_by_name_for_display(gdk_display, "_NET_FRAME_EXTENTS");

  // X errors up to the matching pop are ignored rather than ending the program through GDK's
  // handler. Every path from here must reach that pop.
  gdk_x11_display_error_trap_push(gdk_display);
  const ::Window probe = XCreateSimpleWindow(display, root, 0, 0, 100, 100, 0, 0, 0);
  // Selected before the request is sent, otherwise the property change that carries the answer
  // could go unreported.
  XSelectInput(display, probe, PropertyChangeMask);
  XEvent message{};
  message.xclient.type = ClientMessage;
  message.xclient.window = probe;
  message.xclient.message_type = request;
  message.xclient.format = 32;
  // The window manager selects these substructure events on the root window, which is how a
  // message about the probe reaches it.
  XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &message);
  XFlush(display);

  // Only this window's property events are taken from the queue; everything else stays for
  // GDK. The wait blocks on the connection, it does not spin.
  std::optional<X11FrameExtents> extents;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!extents) {
    XEvent event;
    bool changed = false;
    // The queue is checked before each poll: an event Xlib has already read no longer makes the
    // connection readable, and poll would sleep past it.
    while (XCheckTypedWindowEvent(display, probe, PropertyNotify, &event)) {
      if (event.xproperty.atom == extents_atom) changed = true;
    }
    if (changed) {
      extents = read_frame_extents(display, probe, extents_atom);
      // One change of the property ends the wait, even if its value was malformed and the result
      // stays empty.
      break;
    }
    // Recomputed on every pass so that unrelated X traffic cannot prolong the wait: of 500 ms, 380
    // remain after 120. Less than a whole millisecond truncates to 0 and ends it.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    poll(&connection, 1, static_cast<int>(left.count()));
  }
  XDestroyWindow(display, probe);
  XFlush(display);
  gdk_x11_display_error_trap_pop_ignored(gdk_display);
  return extents;
}

GtkWidget* x11_widget_for_window(GdkDisplay* display, unsigned long xid) {
  if (display == nullptr || !GDK_IS_X11_DISPLAY(display) || xid == 0) return nullptr;
  GdkWindow* window = gdk_x11_window_lookup_for_display(display, xid);
  if (window == nullptr) return nullptr;
  gpointer widget = nullptr;
  // GTK stores the owning widget as the user data of its GdkWindow; a window made without GTK may
  // have none, which gives null.
  gdk_window_get_user_data(window, &widget);
  return widget != nullptr ? GTK_WIDGET(widget) : nullptr;
}

}  // namespace keymoor::platform::gtk

#pragma once

#include <gdk/gdk.h>

#include <cstdint>

namespace keymoor::platform::gtk {

// The browser commands that the web view's keys stand for, with the keys that the Windows web
// view gives a page (F5, Ctrl+R, Ctrl+F, F3, Ctrl+P, Alt with an arrow key and the like).
enum class BrowserCommand : std::uint8_t {
  None,
  Reload,
  ReloadBypassingCache,
  Find,
  FindNext,
  FindPrevious,
  Print,
  Back,
  Forward,
};

// The command of a key press; None for every other key. Lock keys (Caps Lock, Num Lock) do
// not matter; any other modifier beyond the binding's makes it another key.
BrowserCommand browser_command(guint keyval, GdkModifierType state);

}  // namespace keymoor::platform::gtk

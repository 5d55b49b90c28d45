/*
 * Turns a key press into a browser command by looking it up in a fixed table of key and modifier
 * pairs. The key is first folded to lower case and the state cut down to the modifiers that
 * matter, then both must equal a row exactly. It keeps no state, so a press depends on nothing
 * before it.
 */
#include "platform/linux/window/browser_keys.h"

#include <gtk/gtk.h>

namespace keymoor::platform::gtk {
namespace {

constexpr guint ctrl = GDK_CONTROL_MASK;
constexpr guint shift = GDK_SHIFT_MASK;
constexpr guint alt = GDK_MOD1_MASK;

struct Binding {
  guint keyval;  // lower case for letters
  guint modifiers;
  BrowserCommand command;
};

// No pair of key and modifiers occurs twice, so the order of rows does not matter. A letter
// entered here in upper case would never match.
constexpr Binding bindings[] = {
    {GDK_KEY_F5, 0, BrowserCommand::Reload},
    {GDK_KEY_r, ctrl, BrowserCommand::Reload},
    {GDK_KEY_Reload, 0, BrowserCommand::Reload},
    {GDK_KEY_Refresh, 0, BrowserCommand::Reload},
    {GDK_KEY_F5, ctrl, BrowserCommand::ReloadBypassingCache},
    {GDK_KEY_F5, shift, BrowserCommand::ReloadBypassingCache},
    {GDK_KEY_r, ctrl | shift, BrowserCommand::ReloadBypassingCache},
    {GDK_KEY_f, ctrl, BrowserCommand::Find},
    {GDK_KEY_F3, 0, BrowserCommand::FindNext},
    {GDK_KEY_g, ctrl, BrowserCommand::FindNext},
    {GDK_KEY_F3, shift, BrowserCommand::FindPrevious},
    {GDK_KEY_g, ctrl | shift, BrowserCommand::FindPrevious},
    {GDK_KEY_p, ctrl, BrowserCommand::Print},
    {GDK_KEY_Left, alt, BrowserCommand::Back},
    {GDK_KEY_Back, 0, BrowserCommand::Back},
    {GDK_KEY_Right, alt, BrowserCommand::Forward},
    {GDK_KEY_Forward, 0, BrowserCommand::Forward},
};

}  // namespace

BrowserCommand browser_command(guint keyval, GdkModifierType state) {
  // With Shift held, letters arrive in upper case; the bindings name them once.
  const guint key = gdk_keyval_to_lower(keyval);
  // Lock bits drop out here: Ctrl+R with Caps Lock on arrives as R with control and lock, and is
  // looked up as r with ctrl, giving Reload.
  const guint modifiers = state & gtk_accelerator_get_default_mod_mask();
  for (const Binding& binding : bindings) {
    if (binding.keyval == key && binding.modifiers == modifiers) return binding.command;
  }
  return BrowserCommand::None;
}

}  // namespace keymoor::platform::gtk

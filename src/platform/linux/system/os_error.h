#pragma once

// The one place where toolkit and operating-system failures become the core's errors.

#include <glib.h>

#include "support/error.h"

namespace keymoor::platform::gtk {

// "<system message> (os error N)", the form the core shows for operating-system failures.
Error error_from_errno(int code);

// Translates and frees `error`. Failures that carry an operating-system error number read as
// error_from_errno; every other failure keeps the toolkit's own message.
Error take_error(GError* error);

}  // namespace keymoor::platform::gtk

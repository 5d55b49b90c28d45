#pragma once

namespace keymoor {

// The status of a program that could not start, or could not go on, whatever the reason: the
// one line on standard error that comes with it says why.
inline constexpr int failed_start_status = 101;

}  // namespace keymoor

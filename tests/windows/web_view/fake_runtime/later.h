#pragma once

#include <functional>

// How the fake runtime answers: the way the real one does, later, on the UI thread, from that
// thread's message loop, one task at a time, never from inside the call that asked for it. The
// tasks go through a message-only window of the fake's own, made on the thread that called the
// creation export.
namespace keymoor::fake_runtime {

// Makes the message-only window on the calling thread, which becomes the UI thread. Once.
bool bind_ui_thread();
bool on_ui_thread();

// Runs `task` from the UI thread's message loop, after the tasks posted before it.
void later(std::function<void()> task);
// The same once `milliseconds` have passed.
void later_after(unsigned milliseconds, std::function<void()> task);

}  // namespace keymoor::fake_runtime

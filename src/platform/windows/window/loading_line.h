#pragma once

#include <windows.h>

#include <memory>

#include "support/error.h"

namespace keymoor::platform::windows {

// The class of the loading line's window; tests find it by this.
inline constexpr wchar_t kLoadingLineClass[] = L"KeymoorLoadingLine";

// A thin line along the top of a window's client area, over its web view, while a top-level
// load has run for kDelayMilliseconds and nothing of the new page has arrived yet (a service
// that is slow to answer, or does not answer at all): a segment sweeps across it. Quick loads
// never show it. A child window of its own, above the web view's.
class LoadingLine {
 public:
  static constexpr UINT kDelayMilliseconds = 500;

  static Result<std::unique_ptr<LoadingLine>> create(HWND parent);
  ~LoadingLine();
  LoadingLine(const LoadingLine&) = delete;
  LoadingLine& operator=(const LoadingLine&) = delete;

  // A top-level load began (true), or its page arrived or the load ended (false).
  void loading(bool loading);
  // The parent's client area changed: the line keeps its width.
  void fit();

 private:
  static constexpr UINT_PTR kDelayTimer = 1;
  static constexpr UINT_PTR kSweepTimer = 2;
  static constexpr UINT kSweepMilliseconds = 40;

  LoadingLine(HWND parent, HWND line) : parent_(parent), line_(line) {}
  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void show();
  void paint();

  HWND parent_;
  HWND line_;
  bool loading_ = false;
  int sweep_ = 0;  // where the segment is, in steps across the line
};

}  // namespace keymoor::platform::windows

/*
 * Lays out the vtable by which the shell drives the runtime's controller object; nothing is
 * implemented here. The list pairs each method with its slot, and the KEYMOOR_COM_INTERFACE line
 * after it gives the parent, the IID and the slot count. A controller arrives through the
 * completed handler passed to CreateCoreWebView2Controller, and get_CoreWebView2 leads from it to
 * the web view itself. Each add_ method fills in a token that the matching remove_ method takes
 * back, so a caller that may want to unregister its handler has to keep the token. Close comes
 * last in use: after it the web view no longer works.
 */
#pragma once

// The controller: the web view's child window inside a shell window (visibility, bounds, zoom,
// focus, keys) and its end.

#include "platform/windows/web_view/webview2/forward.h"
#include "platform/windows/web_view/webview2/interface_declaration.h"
#include "platform/windows/web_view/webview2/types.h"

// slot, method, parameters: see interface_declaration.h. RECT and double go by value.
#define KEYMOOR_ICoreWebView2Controller_METHODS(METHOD)                                        \
  METHOD(3, get_IsVisible, (BOOL* isVisible))                                                  \
  METHOD(4, put_IsVisible, (BOOL isVisible))                                                   \
  METHOD(5, get_Bounds, (RECT* bounds))                                                        \
  METHOD(6, put_Bounds, (RECT bounds))                                                         \
  METHOD(7, get_ZoomFactor, (double* zoomFactor))                                              \
  METHOD(8, put_ZoomFactor, (double zoomFactor))                                               \
  METHOD(9, add_ZoomFactorChanged,                                                             \
         (ICoreWebView2ZoomFactorChangedEventHandler* eventHandler,                            \
          EventRegistrationToken* token))                                                      \
  METHOD(10, remove_ZoomFactorChanged, (EventRegistrationToken token))                         \
  METHOD(11, SetBoundsAndZoomFactor, (RECT bounds, double zoomFactor))                         \
  METHOD(12, MoveFocus, (COREWEBVIEW2_MOVE_FOCUS_REASON reason))                               \
  METHOD(13, add_MoveFocusRequested,                                                           \
         (ICoreWebView2MoveFocusRequestedEventHandler* eventHandler,                           \
          EventRegistrationToken* token))                                                      \
  METHOD(14, remove_MoveFocusRequested, (EventRegistrationToken token))                        \
  METHOD(15, add_GotFocus,                                                                     \
         (ICoreWebView2FocusChangedEventHandler* eventHandler, EventRegistrationToken* token)) \
  METHOD(16, remove_GotFocus, (EventRegistrationToken token))                                  \
  METHOD(17, add_LostFocus,                                                                    \
         (ICoreWebView2FocusChangedEventHandler* eventHandler, EventRegistrationToken* token)) \
  METHOD(18, remove_LostFocus, (EventRegistrationToken token))                                 \
  METHOD(19, add_AcceleratorKeyPressed,                                                        \
         (ICoreWebView2AcceleratorKeyPressedEventHandler* eventHandler,                        \
          EventRegistrationToken* token))                                                      \
  METHOD(20, remove_AcceleratorKeyPressed, (EventRegistrationToken token))                     \
  METHOD(21, get_ParentWindow, (HWND* parentWindow))                                           \
  METHOD(22, put_ParentWindow, (HWND parentWindow))                                            \
  METHOD(23, NotifyParentWindowPositionChanged, ())                                            \
  METHOD(24, Close, ())                                                                        \
  METHOD(25, get_CoreWebView2, (ICoreWebView2** coreWebView2))
// 26 counts vtable slots: 0 to 2 are IUnknown's QueryInterface, AddRef and Release, and 3 to 25
// are the 23 methods above. A COM call goes by slot position, not by name, so a method left out,
// swapped or given other parameters would make the shell call a different function of the runtime
// or pass arguments it misreads. A published interface keeps its IID and its order; later methods
// belong in a derived interface with an IID of its own.
KEYMOOR_COM_INTERFACE(ICoreWebView2Controller, IUnknown,
                      "{4D00C0D1-9434-4EB6-8078-8697A560334F}", 26);

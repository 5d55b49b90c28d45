/*
 * Gives the shell the interfaces for reading a web view event and, for some events, answering it.
 * Getters report what happened; put_Cancel, put_NewWindow, put_Handled and put_Response carry the
 * decision back, before the handler returns or, where GetDeferral was called, before the deferral
 * completes. The navigation id ties together the starting, loading and completed events of one
 * navigation. The number closing each declaration is one more than its list's last slot. A string
 * from an LPWSTR getter belongs to the caller, who frees it with CoTaskMemFree.
 */
#pragma once

// The arguments the runtime passes to the shell's event handlers. They are only guaranteed to
// live during the handler's call unless the handler keeps a reference (as it must to complete
// a deferral later).

#include "platform/windows/web_view/webview2/forward.h"
#include "platform/windows/web_view/webview2/interface_declaration.h"
#include "platform/windows/web_view/webview2/types.h"

// slot, method, parameters: see interface_declaration.h.
#define KEYMOOR_ICoreWebView2NavigationStartingEventArgs_METHODS(METHOD)            \
  METHOD(3, get_Uri, (LPWSTR* uri))                                                 \
  METHOD(4, get_IsUserInitiated, (BOOL* isUserInitiated))                           \
  METHOD(5, get_IsRedirected, (BOOL* isRedirected))                                 \
  METHOD(6, get_RequestHeaders, (ICoreWebView2HttpRequestHeaders** requestHeaders)) \
  METHOD(7, get_Cancel, (BOOL* cancel))                                             \
  METHOD(8, put_Cancel, (BOOL cancel))                                              \
  METHOD(9, get_NavigationId, (UINT64* navigationId))
// There is no GetDeferral here, so put_Cancel has to be called before the handler returns. A
// redirect raises the event again under the same navigation id, with get_IsRedirected true.
KEYMOOR_COM_INTERFACE(ICoreWebView2NavigationStartingEventArgs, IUnknown,
                      "{5B495469-E119-438A-9B18-7604F25F2E49}", 10);

// A failed navigation can load content too, namely an error page, so this event alone does not
// show that the requested page came up; get_IsErrorPage tells the two apart.
#define KEYMOOR_ICoreWebView2ContentLoadingEventArgs_METHODS(METHOD) \
  METHOD(3, get_IsErrorPage, (BOOL* value))                          \
  METHOD(4, get_NavigationId, (UINT64* value))
KEYMOOR_COM_INTERFACE(ICoreWebView2ContentLoadingEventArgs, IUnknown,
                      "{0C8A1275-9B6B-4901-87AD-70DF25BAFA6E}", 5);

// Ask get_IsSuccess first: the error status explains a failure and has no reason to give for a
// success.
#define KEYMOOR_ICoreWebView2NavigationCompletedEventArgs_METHODS(METHOD)        \
  METHOD(3, get_IsSuccess, (BOOL* isSuccess))                                    \
  METHOD(4, get_WebErrorStatus, (COREWEBVIEW2_WEB_ERROR_STATUS* webErrorStatus)) \
  METHOD(5, get_NavigationId, (UINT64* navigationId))
KEYMOOR_COM_INTERFACE(ICoreWebView2NavigationCompletedEventArgs, IUnknown,
                      "{30D68B7D-20D9-4752-A9CA-EC8448FBB5C1}", 6);

// The setters come before the getters here: that is the interface's own order.
#define KEYMOOR_ICoreWebView2NewWindowRequestedEventArgs_METHODS(METHOD) \
  METHOD(3, get_Uri, (LPWSTR* uri))                                      \
  METHOD(4, put_NewWindow, (ICoreWebView2* newWindow))                   \
  METHOD(5, get_NewWindow, (ICoreWebView2** newWindow))                  \
  METHOD(6, put_Handled, (BOOL handled))                                 \
  METHOD(7, get_Handled, (BOOL* handled))                                \
  METHOD(8, get_IsUserInitiated, (BOOL* isUserInitiated))                \
  METHOD(9, GetDeferral, (ICoreWebView2Deferral** deferral))             \
  METHOD(10, get_WindowFeatures, (ICoreWebView2WindowFeatures** value))
// With neither put_NewWindow nor put_Handled(TRUE), the runtime opens a popup window of its own;
// put_Handled(TRUE) alone suppresses it. Creating a web view for put_NewWindow is asynchronous,
// which is what the deferral is for.
KEYMOOR_COM_INTERFACE(ICoreWebView2NewWindowRequestedEventArgs, IUnknown,
                      "{34ACB11C-FC37-4418-9132-F9C21D1EAFB9}", 11);

// A page that posts the string hi yields "hi" with its quotes from get_WebMessageAsJson and plain
// hi from TryGetWebMessageAsString. If it posts the number 5, the first yields 5 and the second
// fails. get_Source names the document that posted the message.
#define KEYMOOR_ICoreWebView2WebMessageReceivedEventArgs_METHODS(METHOD) \
  METHOD(3, get_Source, (LPWSTR* value))                                 \
  METHOD(4, get_WebMessageAsJson, (LPWSTR* value))                       \
  METHOD(5, TryGetWebMessageAsString, (LPWSTR* value))
KEYMOOR_COM_INTERFACE(ICoreWebView2WebMessageReceivedEventArgs, IUnknown,
                      "{0F99A40C-E962-4207-9E92-E3D542EFF849}", 6);

// Leaving the response unset lets the request go on to the network; put_Response answers it
// instead, with an object made by the environment's CreateWebResourceResponse.
#define KEYMOOR_ICoreWebView2WebResourceRequestedEventArgs_METHODS(METHOD) \
  METHOD(3, get_Request, (ICoreWebView2WebResourceRequest** request))      \
  METHOD(4, get_Response, (ICoreWebView2WebResourceResponse** response))   \
  METHOD(5, put_Response, (ICoreWebView2WebResourceResponse* response))    \
  METHOD(6, GetDeferral, (ICoreWebView2Deferral** deferral))               \
  METHOD(7, get_ResourceContext, (COREWEBVIEW2_WEB_RESOURCE_CONTEXT* context))
KEYMOOR_COM_INTERFACE(ICoreWebView2WebResourceRequestedEventArgs, IUnknown,
                      "{453E667F-12C7-49D4-BE6D-DDBE7956F57A}", 8);

// The kind decides the recovery: after the browser process exits, the web view has to be created
// anew, while a failed renderer can be met with a reload.
#define KEYMOOR_ICoreWebView2ProcessFailedEventArgs_METHODS(METHOD) \
  METHOD(3, get_ProcessFailedKind, (COREWEBVIEW2_PROCESS_FAILED_KIND* value))
KEYMOOR_COM_INTERFACE(ICoreWebView2ProcessFailedEventArgs, IUnknown,
                      "{8155A9A4-1474-4A86-8CAE-151B0FA6B8CA}", 4);

// lParam is the key message's LPARAM, as a 32-bit INT; the handler's put_Handled(TRUE) keeps
// the key from the engine's own handling.
#define KEYMOOR_ICoreWebView2AcceleratorKeyPressedEventArgs_METHODS(METHOD)               \
  METHOD(3, get_KeyEventKind, (COREWEBVIEW2_KEY_EVENT_KIND* keyEventKind))                \
  METHOD(4, get_VirtualKey, (UINT* virtualKey))                                           \
  METHOD(5, get_KeyEventLParam, (INT* lParam))                                            \
  METHOD(6, get_PhysicalKeyStatus, (COREWEBVIEW2_PHYSICAL_KEY_STATUS* physicalKeyStatus)) \
  METHOD(7, get_Handled, (BOOL* handled))                                                 \
  METHOD(8, put_Handled, (BOOL handled))
// get_PhysicalKeyStatus gives the LPARAM's bit fields already unpacked. By hand, 0x001E0001 is
// repeat count 1 (bits 0 to 15) and scan code 0x1E (bits 16 to 23).
KEYMOOR_COM_INTERFACE(ICoreWebView2AcceleratorKeyPressedEventArgs, IUnknown,
                      "{9F760F8A-FB79-42BE-9990-7B56900FA9C7}", 9);

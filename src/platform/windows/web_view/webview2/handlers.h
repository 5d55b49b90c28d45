/*
 * Defines the callbacks by which the runtime reports to the shell: a completion handler is called
 * for one finished operation, an event handler whenever its event occurs while it is registered.
 * Invoke takes slot 3, after IUnknown's three, hence the slot count 4 throughout. Handler reads
 * its parameter types from these declarations, so changing a signature here also changes which
 * callables make_handler accepts. Object pointers are lent for the call; a callable that keeps one
 * takes its own reference with ComPtr::share.
 */
#pragma once

// The handler interfaces the shell implements (handler.h makes one from a callable), one Invoke
// each. Event handlers receive (sender, arguments); completion handlers receive the operation's
// HRESULT and, where there is one, its result. Strings passed in are valid during the call only.

#include "platform/windows/web_view/webview2/forward.h"
#include "platform/windows/web_view/webview2/interface_declaration.h"
#include "platform/windows/web_view/webview2/types.h"

// slot, method, parameters: see interface_declaration.h.
#define KEYMOOR_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler_METHODS(METHOD) \
  METHOD(3, Invoke, (HRESULT errorCode, ICoreWebView2Environment* result))
// Check errorCode before touching result, which is null when creation failed. Adopting result
// instead of sharing it would release a reference the handler never owned.
KEYMOOR_COM_INTERFACE(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, IUnknown,
                      "{4E8A3389-C9D8-4BD2-B6B5-124FEE6CC14D}", 4);

// CreateCoreWebView2Controller returns before the controller exists. The answer comes through the
// creating thread's message loop, so a thread that blocks without running messages never receives
// it.
#define KEYMOOR_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler_METHODS(METHOD) \
  METHOD(3, Invoke, (HRESULT errorCode, ICoreWebView2Controller* result))
KEYMOOR_COM_INTERFACE(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, IUnknown,
                      "{6C4819F3-C9B7-4260-8127-C9F5BDE7F68C}", 4);

// A navigation is stopped through args->put_Cancel(TRUE), not by returning a failure code from
// Invoke.
#define KEYMOOR_ICoreWebView2NavigationStartingEventHandler_METHODS(METHOD) \
  METHOD(3, Invoke, (ICoreWebView2* sender, ICoreWebView2NavigationStartingEventArgs* args))
KEYMOOR_COM_INTERFACE(ICoreWebView2NavigationStartingEventHandler, IUnknown,
                      "{9ADBE429-F36D-432B-9DDC-F8881FBD76E3}", 4);

// Comes before the page's content is loaded, and before scripts added with
// AddScriptToExecuteOnDocumentCreated run.
#define KEYMOOR_ICoreWebView2ContentLoadingEventHandler_METHODS(METHOD) \
  METHOD(3, Invoke, (ICoreWebView2* sender, ICoreWebView2ContentLoadingEventArgs* args))
KEYMOOR_COM_INTERFACE(ICoreWebView2ContentLoadingEventHandler, IUnknown,
                      "{364471E7-F2BE-4910-BDBA-D72077D51C4B}", 4);

#define KEYMOOR_ICoreWebView2NavigationCompletedEventHandler_METHODS(METHOD) \
  METHOD(3, Invoke, (ICoreWebView2* sender, ICoreWebView2NavigationCompletedEventArgs* args))
KEYMOOR_COM_INTERFACE(ICoreWebView2NavigationCompletedEventHandler, IUnknown,
                      "{D33A35BF-1C49-4F98-93AB-006E0533FE1C}", 4);

// The sender is the web view whose page asked for the window, not the new one.
#define KEYMOOR_ICoreWebView2NewWindowRequestedEventHandler_METHODS(METHOD) \
  METHOD(3, Invoke, (ICoreWebView2* sender, ICoreWebView2NewWindowRequestedEventArgs* args))
KEYMOOR_COM_INTERFACE(ICoreWebView2NewWindowRequestedEventHandler, IUnknown,
                      "{D4C185FE-C81C-4989-97AF-2D3FA7AB5651}", 4);

#define KEYMOOR_ICoreWebView2WebMessageReceivedEventHandler_METHODS(METHOD) \
  METHOD(3, Invoke, (ICoreWebView2* sender, ICoreWebView2WebMessageReceivedEventArgs* args))
KEYMOOR_COM_INTERFACE(ICoreWebView2WebMessageReceivedEventHandler, IUnknown,
                      "{57213F19-00E6-49FA-8E07-898EA01ECBD2}", 4);

// Registering this handler is not enough: it is called only for requests that match a filter added
// with AddWebResourceRequestedFilter.
#define KEYMOOR_ICoreWebView2WebResourceRequestedEventHandler_METHODS(METHOD) \
  METHOD(3, Invoke, (ICoreWebView2* sender, ICoreWebView2WebResourceRequestedEventArgs* args))
KEYMOOR_COM_INTERFACE(ICoreWebView2WebResourceRequestedEventHandler, IUnknown,
                      "{AB00B74C-15F1-4646-80E8-E76341D25D71}", 4);

// `result` is the script's value as JSON text.
#define KEYMOOR_ICoreWebView2ExecuteScriptCompletedHandler_METHODS(METHOD) \
  METHOD(3, Invoke, (HRESULT errorCode, LPCWSTR result))
// The script 1 + 1 gives the text 2, and a string result keeps its JSON quotes. A script that
// throws or yields undefined gives the text null while errorCode still reports success.
KEYMOOR_COM_INTERFACE(ICoreWebView2ExecuteScriptCompletedHandler, IUnknown,
                      "{49511172-CC67-4BCA-9923-137112F4C4CC}", 4);

// `result` is the script's id, for RemoveScriptToExecuteOnDocumentCreated.
#define KEYMOOR_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler_METHODS(METHOD) \
  METHOD(3, Invoke, (HRESULT errorCode, LPCWSTR result))
// Registration is finished only when this is called: a page navigated to earlier may load without
// the script. Copy the id if the script is to be removed later.
KEYMOOR_COM_INTERFACE(ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, IUnknown,
                      "{B99369F3-9B11-47B5-BC6F-8E7895FCEA17}", 4);

#define KEYMOOR_ICoreWebView2ProcessFailedEventHandler_METHODS(METHOD) \
  METHOD(3, Invoke, (ICoreWebView2* sender, ICoreWebView2ProcessFailedEventArgs* args))
KEYMOOR_COM_INTERFACE(ICoreWebView2ProcessFailedEventHandler, IUnknown,
                      "{79E0AEA4-990B-42D9-AA1D-0FCC2E5BC7F1}", 4);

// The sender is the controller, which holds the web view's window that the keys reach.
#define KEYMOOR_ICoreWebView2AcceleratorKeyPressedEventHandler_METHODS(METHOD) \
  METHOD(3, Invoke,                                                            \
         (ICoreWebView2Controller* sender, ICoreWebView2AcceleratorKeyPressedEventArgs* args))
// The browser waits for Invoke to return before it goes on with the key, so slow work here holds
// up typing.
KEYMOOR_COM_INTERFACE(ICoreWebView2AcceleratorKeyPressedEventHandler, IUnknown,
                      "{B29C7E28-FA79-41A8-8E44-65811C76DCB2}", 4);

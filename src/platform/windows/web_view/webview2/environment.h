#pragma once

// The web view environment (one browser process group, one user data folder) and the options
// the shell gives it at creation.

#include "platform/windows/web_view/webview2/forward.h"
#include "platform/windows/web_view/webview2/interface_declaration.h"
#include "platform/windows/web_view/webview2/types.h"

// slot, method, parameters: see interface_declaration.h.
#define KEYMOOR_ICoreWebView2Environment_METHODS(METHOD)                                          \
  METHOD(3, CreateCoreWebView2Controller,                                                         \
         (HWND parentWindow, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler)) \
  METHOD(4, CreateWebResourceResponse,                                                            \
         (IStream* content, int statusCode, LPCWSTR reasonPhrase, LPCWSTR headers,                \
          ICoreWebView2WebResourceResponse** response))                                           \
  METHOD(5, get_BrowserVersionString, (LPWSTR* versionInfo))                                      \
  METHOD(6, add_NewBrowserVersionAvailable,                                                       \
         (ICoreWebView2NewBrowserVersionAvailableEventHandler* eventHandler,                      \
          EventRegistrationToken* token))                                                         \
  METHOD(7, remove_NewBrowserVersionAvailable, (EventRegistrationToken token))
KEYMOOR_COM_INTERFACE(ICoreWebView2Environment, IUnknown,
                      "{B96D755E-0319-4E92-A296-23436F46A1FC}", 8);

// The shell implements this one (environment_options.h). Strings it hands out are allocated
// with CoTaskMemAlloc and belong to the caller; strings it is given are only valid during the
// call.
#define KEYMOOR_ICoreWebView2EnvironmentOptions_METHODS(METHOD)        \
  METHOD(3, get_AdditionalBrowserArguments, (LPWSTR* value))           \
  METHOD(4, put_AdditionalBrowserArguments, (LPCWSTR value))           \
  METHOD(5, get_Language, (LPWSTR* value))                             \
  METHOD(6, put_Language, (LPCWSTR value))                             \
  METHOD(7, get_TargetCompatibleBrowserVersion, (LPWSTR* value))       \
  METHOD(8, put_TargetCompatibleBrowserVersion, (LPCWSTR value))       \
  METHOD(9, get_AllowSingleSignOnUsingOSPrimaryAccount, (BOOL* allow)) \
  METHOD(10, put_AllowSingleSignOnUsingOSPrimaryAccount, (BOOL allow))
KEYMOOR_COM_INTERFACE(ICoreWebView2EnvironmentOptions, IUnknown,
                      "{2FDE08A8-1E9A-4766-8C05-95A9CEB9D1C5}", 11);

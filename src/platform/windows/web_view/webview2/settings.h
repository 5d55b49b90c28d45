/*
 * Compile-time declarations for reading and changing the web view's switches and its user agent
 * string. Six tables form one chain whose slot numbers run on without a gap, from 3 in the first
 * to 32 in the last. In every table a getter sits on an odd slot and its setter on the next even
 * one. A pointer to a later interface converts to an earlier one by plain inheritance, while the
 * other direction takes QueryInterface. The tables must stay in this order, because each
 * declaration needs its parent's slot mirror to be complete already.
 */
#pragma once

// The web view's settings. One object answers all six interfaces, each deriving from the one
// before; the shell asks for the newer ones with QueryInterface (an older runtime answers
// E_NOINTERFACE).

#include "platform/windows/web_view/webview2/interface_declaration.h"
#include "platform/windows/web_view/webview2/types.h"

// slot, method, parameters: see interface_declaration.h.
#define KEYMOOR_ICoreWebView2Settings_METHODS(METHOD)                                   \
  METHOD(3, get_IsScriptEnabled, (BOOL* isScriptEnabled))                               \
  METHOD(4, put_IsScriptEnabled, (BOOL isScriptEnabled))                                \
  METHOD(5, get_IsWebMessageEnabled, (BOOL* isWebMessageEnabled))                       \
  METHOD(6, put_IsWebMessageEnabled, (BOOL isWebMessageEnabled))                        \
  METHOD(7, get_AreDefaultScriptDialogsEnabled, (BOOL* areDefaultScriptDialogsEnabled)) \
  METHOD(8, put_AreDefaultScriptDialogsEnabled, (BOOL areDefaultScriptDialogsEnabled))  \
  METHOD(9, get_IsStatusBarEnabled, (BOOL* isStatusBarEnabled))                         \
  METHOD(10, put_IsStatusBarEnabled, (BOOL isStatusBarEnabled))                         \
  METHOD(11, get_AreDevToolsEnabled, (BOOL* areDevToolsEnabled))                        \
  METHOD(12, put_AreDevToolsEnabled, (BOOL areDevToolsEnabled))                         \
  METHOD(13, get_AreDefaultContextMenusEnabled, (BOOL* enabled))                        \
  METHOD(14, put_AreDefaultContextMenusEnabled, (BOOL enabled))                         \
  METHOD(15, get_AreHostObjectsAllowed, (BOOL* allowed))                                \
  METHOD(16, put_AreHostObjectsAllowed, (BOOL allowed))                                 \
  METHOD(17, get_IsZoomControlEnabled, (BOOL* enabled))                                 \
  METHOD(18, put_IsZoomControlEnabled, (BOOL enabled))                                  \
  METHOD(19, get_IsBuiltInErrorPageEnabled, (BOOL* enabled))                            \
  METHOD(20, put_IsBuiltInErrorPageEnabled, (BOOL enabled))
// IUnknown's 3 slots plus 18 rows give 21, which is also the first slot number of the next
// interface. Flags travel as BOOL, a 32-bit integer, so a getter needs the address of a BOOL and
// not of a C++ bool.
KEYMOOR_COM_INTERFACE(ICoreWebView2Settings, IUnknown, "{E562E4F0-D7FA-43AC-8D71-C05150499F00}",
                      21);

// The only pair in the chain that carries text: the getter hands over a string the caller frees
// with CoTaskMemFree, which TaskText::put() can receive, while the setter just reads the caller's
// string.
#define KEYMOOR_ICoreWebView2Settings2_METHODS(METHOD) \
  METHOD(21, get_UserAgent, (LPWSTR* value))           \
  METHOD(22, put_UserAgent, (LPCWSTR value))
// The mirror starts with the parent's 21 pointers, so get_UserAgent lies 21 pointers in, at byte
// 168 in a 64-bit build, and 168 / 8 is its slot, 21.
KEYMOOR_COM_INTERFACE(ICoreWebView2Settings2, ICoreWebView2Settings,
                      "{EE9A0F68-F46C-4E32-AC23-EF8CAC224D2A}", 23);

#define KEYMOOR_ICoreWebView2Settings3_METHODS(METHOD)            \
  METHOD(23, get_AreBrowserAcceleratorKeysEnabled, (BOOL* value)) \
  METHOD(24, put_AreBrowserAcceleratorKeysEnabled, (BOOL value))
// The ID and the rows must be taken from the same interface. The build checks the form of the text
// and the position of each row, but not that this ID belongs to these methods.
KEYMOOR_COM_INTERFACE(ICoreWebView2Settings3, ICoreWebView2Settings2,
                      "{FDB5AB74-AF33-4854-84F0-0A631DEB5EBA}", 25);

#define KEYMOOR_ICoreWebView2Settings4_METHODS(METHOD)     \
  METHOD(25, get_IsPasswordAutosaveEnabled, (BOOL* value)) \
  METHOD(26, put_IsPasswordAutosaveEnabled, (BOOL value))  \
  METHOD(27, get_IsGeneralAutofillEnabled, (BOOL* value))  \
  METHOD(28, put_IsGeneralAutofillEnabled, (BOOL value))
// Two pairs here rather than one, so the length grows by 4, from 25 to 29.
KEYMOOR_COM_INTERFACE(ICoreWebView2Settings4, ICoreWebView2Settings3,
                      "{CB56846C-4168-4D53-B04F-03B6D6796FF2}", 29);

#define KEYMOOR_ICoreWebView2Settings5_METHODS(METHOD) \
  METHOD(29, get_IsPinchZoomEnabled, (BOOL* value))    \
  METHOD(30, put_IsPinchZoomEnabled, (BOOL value))
// A new row cannot be put in here: it would take slot 31, which the next table already uses, and
// move everything after it.
KEYMOOR_COM_INTERFACE(ICoreWebView2Settings5, ICoreWebView2Settings4,
                      "{183E7052-1D03-43A0-AB99-98E043B66B39}", 31);

#define KEYMOOR_ICoreWebView2Settings6_METHODS(METHOD)    \
  METHOD(31, get_IsSwipeNavigationEnabled, (BOOL* value)) \
  METHOD(32, put_IsSwipeNavigationEnabled, (BOOL value))
// The end of the chain: 33 slots, of which 3 are IUnknown's and 30 are the getters and setters of
// 15 settings.
KEYMOOR_COM_INTERFACE(ICoreWebView2Settings6, ICoreWebView2Settings5,
                      "{11CB3ACD-9BC8-43B8-83BF-F40753714F87}", 33);

/*
 * Compile-time declarations for driving the web view: navigation, scripts, messages, events and
 * request interception. Commands return an HRESULT at once, and those whose result comes later,
 * such as ExecuteScript or TrySuspend, also take a completion handler. Events go the other way:
 * the shell registers a handler object with an add_ method and the runtime calls it. Interception
 * needs two steps, a handler from add_WebResourceRequested and a filter that says which requests
 * reach it. The four declarations form one inheritance chain with slots numbered from 3 to 124, so
 * they must stay in this order.
 */
#pragma once

// The web view itself, ICoreWebView2, and the newer interfaces the shell asks it for with
// QueryInterface (an older runtime answers E_NOINTERFACE): _2 for its environment, _3 for
// folder mappings, _22 for request filters that also cover cross-origin frames.

#include <oaidl.h>  // VARIANT

#include "platform/windows/web_view/webview2/forward.h"
#include "platform/windows/web_view/webview2/interface_declaration.h"
#include "platform/windows/web_view/webview2/types.h"

// slot, method, parameters: see interface_declaration.h.
#define KEYMOOR_ICoreWebView2_METHODS(METHOD)                                                    \
  METHOD(3, get_Settings, (ICoreWebView2Settings** settings))                                    \
  METHOD(4, get_Source, (LPWSTR* uri))                                                           \
  METHOD(5, Navigate, (LPCWSTR uri))                                                             \
  METHOD(6, NavigateToString, (LPCWSTR htmlContent))                                             \
  METHOD(7, add_NavigationStarting,                                                              \
         (ICoreWebView2NavigationStartingEventHandler* eventHandler,                             \
          EventRegistrationToken* token))                                                        \
  METHOD(8, remove_NavigationStarting, (EventRegistrationToken token))                           \
  METHOD(9, add_ContentLoading,                                                                  \
         (ICoreWebView2ContentLoadingEventHandler* eventHandler, EventRegistrationToken* token)) \
  METHOD(10, remove_ContentLoading, (EventRegistrationToken token))                              \
  METHOD(11, add_SourceChanged,                                                                  \
         (ICoreWebView2SourceChangedEventHandler* eventHandler, EventRegistrationToken* token))  \
  METHOD(12, remove_SourceChanged, (EventRegistrationToken token))                               \
  METHOD(13, add_HistoryChanged,                                                                 \
         (ICoreWebView2HistoryChangedEventHandler* eventHandler, EventRegistrationToken* token)) \
  METHOD(14, remove_HistoryChanged, (EventRegistrationToken token))                              \
  METHOD(15, add_NavigationCompleted,                                                            \
         (ICoreWebView2NavigationCompletedEventHandler* eventHandler,                            \
          EventRegistrationToken* token))                                                        \
  METHOD(16, remove_NavigationCompleted, (EventRegistrationToken token))                         \
  METHOD(17, add_FrameNavigationStarting,                                                        \
         (ICoreWebView2NavigationStartingEventHandler* eventHandler,                             \
          EventRegistrationToken* token))                                                        \
  METHOD(18, remove_FrameNavigationStarting, (EventRegistrationToken token))                     \
  METHOD(19, add_FrameNavigationCompleted,                                                       \
         (ICoreWebView2NavigationCompletedEventHandler* eventHandler,                            \
          EventRegistrationToken* token))                                                        \
  METHOD(20, remove_FrameNavigationCompleted, (EventRegistrationToken token))                    \
  METHOD(21, add_ScriptDialogOpening,                                                            \
         (ICoreWebView2ScriptDialogOpeningEventHandler* eventHandler,                            \
          EventRegistrationToken* token))                                                        \
  METHOD(22, remove_ScriptDialogOpening, (EventRegistrationToken token))                         \
  METHOD(23, add_PermissionRequested,                                                            \
         (ICoreWebView2PermissionRequestedEventHandler* eventHandler,                            \
          EventRegistrationToken* token))                                                        \
  METHOD(24, remove_PermissionRequested, (EventRegistrationToken token))                         \
  METHOD(25, add_ProcessFailed,                                                                  \
         (ICoreWebView2ProcessFailedEventHandler* eventHandler, EventRegistrationToken* token))  \
  METHOD(26, remove_ProcessFailed, (EventRegistrationToken token))                               \
  METHOD(27, AddScriptToExecuteOnDocumentCreated,                                                \
         (LPCWSTR javaScript,                                                                    \
          ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler))            \
  METHOD(28, RemoveScriptToExecuteOnDocumentCreated, (LPCWSTR id))                               \
  METHOD(29, ExecuteScript,                                                                      \
         (LPCWSTR javaScript, ICoreWebView2ExecuteScriptCompletedHandler* handler))              \
  METHOD(30, CapturePreview,                                                                     \
         (COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT imageFormat, IStream* imageStream,           \
          ICoreWebView2CapturePreviewCompletedHandler* handler))                                 \
  METHOD(31, Reload, ())                                                                         \
  METHOD(32, PostWebMessageAsJson, (LPCWSTR webMessageAsJson))                                   \
  METHOD(33, PostWebMessageAsString, (LPCWSTR webMessageAsString))                               \
  METHOD(34, add_WebMessageReceived,                                                             \
         (ICoreWebView2WebMessageReceivedEventHandler* handler, EventRegistrationToken* token))  \
  METHOD(35, remove_WebMessageReceived, (EventRegistrationToken token))                          \
  METHOD(36, CallDevToolsProtocolMethod,                                                         \
         (LPCWSTR methodName, LPCWSTR parametersAsJson,                                          \
          ICoreWebView2CallDevToolsProtocolMethodCompletedHandler* handler))                     \
  METHOD(37, get_BrowserProcessId, (UINT32* value))                                              \
  METHOD(38, get_CanGoBack, (BOOL* canGoBack))                                                   \
  METHOD(39, get_CanGoForward, (BOOL* canGoForward))                                             \
  METHOD(40, GoBack, ())                                                                         \
  METHOD(41, GoForward, ())                                                                      \
  METHOD(42, GetDevToolsProtocolEventReceiver,                                                   \
         (LPCWSTR eventName, ICoreWebView2DevToolsProtocolEventReceiver** receiver))             \
  METHOD(43, Stop, ())                                                                           \
  METHOD(44, add_NewWindowRequested,                                                             \
         (ICoreWebView2NewWindowRequestedEventHandler* eventHandler,                             \
          EventRegistrationToken* token))                                                        \
  METHOD(45, remove_NewWindowRequested, (EventRegistrationToken token))                          \
  METHOD(46, add_DocumentTitleChanged,                                                           \
         (ICoreWebView2DocumentTitleChangedEventHandler* eventHandler,                           \
          EventRegistrationToken* token))                                                        \
  METHOD(47, remove_DocumentTitleChanged, (EventRegistrationToken token))                        \
  METHOD(48, get_DocumentTitle, (LPWSTR* title))                                                 \
  METHOD(49, AddHostObjectToScript, (LPCWSTR name, VARIANT* object))                             \
  METHOD(50, RemoveHostObjectFromScript, (LPCWSTR name))                                         \
  METHOD(51, OpenDevToolsWindow, ())                                                             \
  METHOD(52, add_ContainsFullScreenElementChanged,                                               \
         (ICoreWebView2ContainsFullScreenElementChangedEventHandler* eventHandler,               \
          EventRegistrationToken* token))                                                        \
  METHOD(53, remove_ContainsFullScreenElementChanged, (EventRegistrationToken token))            \
  METHOD(54, get_ContainsFullScreenElement, (BOOL* containsFullScreenElement))                   \
  METHOD(55, add_WebResourceRequested,                                                           \
         (ICoreWebView2WebResourceRequestedEventHandler* eventHandler,                           \
          EventRegistrationToken* token))                                                        \
  METHOD(56, remove_WebResourceRequested, (EventRegistrationToken token))                        \
  METHOD(57, AddWebResourceRequestedFilter,                                                      \
         (const LPCWSTR uri, const COREWEBVIEW2_WEB_RESOURCE_CONTEXT resourceContext))           \
  METHOD(58, RemoveWebResourceRequestedFilter,                                                   \
         (const LPCWSTR uri, const COREWEBVIEW2_WEB_RESOURCE_CONTEXT resourceContext))           \
  METHOD(59, add_WindowCloseRequested,                                                           \
         (ICoreWebView2WindowCloseRequestedEventHandler* eventHandler,                           \
          EventRegistrationToken* token))                                                        \
  METHOD(60, remove_WindowCloseRequested, (EventRegistrationToken token))
// Slots 3 to 60 are 58 rows, which with IUnknown's 3 make 61. Each add_ row writes a token through
// its last parameter, and the remove_ row in the next slot takes that token by value, so the
// caller has to keep one per registration, together with the event it came from. Slots 7 and 17
// take the same handler type, as do 15 and 19: one handler class can serve both the page and its
// frames, but the compiler will not notice if the two events are mixed up. The const on the filter
// methods' parameters is top-level, so it is not part of their signature.
KEYMOOR_COM_INTERFACE(ICoreWebView2, IUnknown, "{76ECEACB-0462-4D94-AC83-423A6793775E}", 61);

// Numbering goes on at 61, the length of ICoreWebView2, because a derived interface's methods
// follow its parent's in the same vtable. All seven rows are needed even if only get_Environment
// is called: without the six before it, that call would go to slot 61, which is
// add_WebResourceResponseReceived. The environment and the cookie manager come back as references
// the caller must release. The parameter types appear only as pointers, so forward declarations
// are enough for them here.
#define KEYMOOR_ICoreWebView2_2_METHODS(METHOD)                                                    \
  METHOD(61, add_WebResourceResponseReceived,                                                      \
         (ICoreWebView2WebResourceResponseReceivedEventHandler* eventHandler,                      \
          EventRegistrationToken* token))                                                          \
  METHOD(62, remove_WebResourceResponseReceived, (EventRegistrationToken token))                   \
  METHOD(63, NavigateWithWebResourceRequest, (ICoreWebView2WebResourceRequest* request))           \
  METHOD(64, add_DOMContentLoaded,                                                                 \
         (ICoreWebView2DOMContentLoadedEventHandler* eventHandler, EventRegistrationToken* token)) \
  METHOD(65, remove_DOMContentLoaded, (EventRegistrationToken token))                              \
  METHOD(66, get_CookieManager, (ICoreWebView2CookieManager** cookieManager))                      \
  METHOD(67, get_Environment, (ICoreWebView2Environment** environment))
// 61 inherited slots plus 7 rows make 68. QueryInterface is asked for this ID, and the pointer it
// returns is then called through the rows above, so the two must describe the same interface; the
// build checks the ID's form and the rows' positions, not that they belong together. The pointer
// also converts to ICoreWebView2 without another QueryInterface. That conversion adds no
// reference, so one Release still settles the one reference QueryInterface gave.
KEYMOOR_COM_INTERFACE(ICoreWebView2_2, ICoreWebView2, "{9E8F0CF8-E670-4B5E-B2BC-73E061E3184C}",
                      68);

// The folder mappings are the last two rows, and the three before them hold their place: 68 + 3 =
// 71 for SetVirtualHostNameToFolderMapping. The pair is keyed by host name and not by a token, so
// clearing a mapping takes the same name that set it. TrySuspend reports its outcome to a handler,
// whereas Resume takes none and has just its HRESULT.
#define KEYMOOR_ICoreWebView2_3_METHODS(METHOD)                              \
  METHOD(68, TrySuspend, (ICoreWebView2TrySuspendCompletedHandler* handler)) \
  METHOD(69, Resume, ())                                                     \
  METHOD(70, get_IsSuspended, (BOOL* isSuspended))                           \
  METHOD(71, SetVirtualHostNameToFolderMapping,                              \
         (LPCWSTR hostName, LPCWSTR folderPath,                              \
          COREWEBVIEW2_HOST_RESOURCE_ACCESS_KIND accessKind))                \
  METHOD(72, ClearVirtualHostNameToFolderMapping, (LPCWSTR hostName))
// 68 inherited slots plus 5 rows make 73, so 73 is the first slot of whatever derives from this.
// The mirrors nest the same way: this one begins with the mirror of ICoreWebView2_2, which begins
// with that of ICoreWebView2, which begins with IUnknown's three pointers. A changed row count in
// any of them therefore shifts the offsets checked here and in ICoreWebView2_22, and the asserts
// fail there as well.
KEYMOOR_COM_INTERFACE(ICoreWebView2_3, ICoreWebView2_2, "{A0D6DF20-3B92-416D-AA0C-437A9C727857}",
                      73);

// ICoreWebView2_22 derives from ICoreWebView2_21, whose chain back to ICoreWebView2_4 adds 50
// methods the shell never calls. It is declared here on ICoreWebView2_3 with those 50 slots held
// by placeholders, named after their owner and slot, which are never to be called: the vtable is
// the same, and a pointer to it still converts to the interfaces below _4.
#define KEYMOOR_ICoreWebView2_22_METHODS(METHOD)                              \
  /* ICoreWebView2_4: 4 methods */                                            \
  METHOD(73, placeholder_4_slot_73, ())                                       \
  METHOD(74, placeholder_4_slot_74, ())                                       \
  METHOD(75, placeholder_4_slot_75, ())                                       \
  METHOD(76, placeholder_4_slot_76, ())                                       \
  /* ICoreWebView2_5: 2 */                                                    \
  METHOD(77, placeholder_5_slot_77, ())                                       \
  METHOD(78, placeholder_5_slot_78, ())                                       \
  /* ICoreWebView2_6: 1 */                                                    \
  METHOD(79, placeholder_6_slot_79, ())                                       \
  /* ICoreWebView2_7: 1 */                                                    \
  METHOD(80, placeholder_7_slot_80, ())                                       \
  /* ICoreWebView2_8: 7 */                                                    \
  METHOD(81, placeholder_8_slot_81, ())                                       \
  METHOD(82, placeholder_8_slot_82, ())                                       \
  METHOD(83, placeholder_8_slot_83, ())                                       \
  METHOD(84, placeholder_8_slot_84, ())                                       \
  METHOD(85, placeholder_8_slot_85, ())                                       \
  METHOD(86, placeholder_8_slot_86, ())                                       \
  METHOD(87, placeholder_8_slot_87, ())                                       \
  /* ICoreWebView2_9: 9 */                                                    \
  METHOD(88, placeholder_9_slot_88, ())                                       \
  METHOD(89, placeholder_9_slot_89, ())                                       \
  METHOD(90, placeholder_9_slot_90, ())                                       \
  METHOD(91, placeholder_9_slot_91, ())                                       \
  METHOD(92, placeholder_9_slot_92, ())                                       \
  METHOD(93, placeholder_9_slot_93, ())                                       \
  METHOD(94, placeholder_9_slot_94, ())                                       \
  METHOD(95, placeholder_9_slot_95, ())                                       \
  METHOD(96, placeholder_9_slot_96, ())                                       \
  /* ICoreWebView2_10: 2 */                                                   \
  METHOD(97, placeholder_10_slot_97, ())                                      \
  METHOD(98, placeholder_10_slot_98, ())                                      \
  /* ICoreWebView2_11: 3 */                                                   \
  METHOD(99, placeholder_11_slot_99, ())                                      \
  METHOD(100, placeholder_11_slot_100, ())                                    \
  METHOD(101, placeholder_11_slot_101, ())                                    \
  /* ICoreWebView2_12: 3 */                                                   \
  METHOD(102, placeholder_12_slot_102, ())                                    \
  METHOD(103, placeholder_12_slot_103, ())                                    \
  METHOD(104, placeholder_12_slot_104, ())                                    \
  /* ICoreWebView2_13: 1 */                                                   \
  METHOD(105, placeholder_13_slot_105, ())                                    \
  /* ICoreWebView2_14: 3 */                                                   \
  METHOD(106, placeholder_14_slot_106, ())                                    \
  METHOD(107, placeholder_14_slot_107, ())                                    \
  METHOD(108, placeholder_14_slot_108, ())                                    \
  /* ICoreWebView2_15: 4 */                                                   \
  METHOD(109, placeholder_15_slot_109, ())                                    \
  METHOD(110, placeholder_15_slot_110, ())                                    \
  METHOD(111, placeholder_15_slot_111, ())                                    \
  METHOD(112, placeholder_15_slot_112, ())                                    \
  /* ICoreWebView2_16: 3 */                                                   \
  METHOD(113, placeholder_16_slot_113, ())                                    \
  METHOD(114, placeholder_16_slot_114, ())                                    \
  METHOD(115, placeholder_16_slot_115, ())                                    \
  /* ICoreWebView2_17: 1 */                                                   \
  METHOD(116, placeholder_17_slot_116, ())                                    \
  /* ICoreWebView2_18: 2 */                                                   \
  METHOD(117, placeholder_18_slot_117, ())                                    \
  METHOD(118, placeholder_18_slot_118, ())                                    \
  /* ICoreWebView2_19: 2 */                                                   \
  METHOD(119, placeholder_19_slot_119, ())                                    \
  METHOD(120, placeholder_19_slot_120, ())                                    \
  /* ICoreWebView2_20: 1 */                                                   \
  METHOD(121, placeholder_20_slot_121, ())                                    \
  /* ICoreWebView2_21: 1 */                                                   \
  METHOD(122, placeholder_21_slot_122, ())                                    \
  /* ICoreWebView2_22's own */                                                \
  METHOD(123, AddWebResourceRequestedFilterWithRequestSourceKinds,            \
         (LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT ResourceContext,     \
          COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS requestSourceKinds)) \
  METHOD(124, RemoveWebResourceRequestedFilterWithRequestSourceKinds,         \
         (LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT ResourceContext,     \
          COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS requestSourceKinds))
// The parent's 73 slots plus 50 placeholders put the first real method at 123, byte 984 in a
// 64-bit build, and two methods bring the length to 125. Calling a placeholder would enter a real
// method of the runtime without the arguments it expects. Placeholders are pure virtual like other
// rows, so a class implementing this interface must override them too, and their names must differ
// because each becomes a member of the mirror. The Parent recorded for this interface is
// ICoreWebView2_3, so code following that chain meets none of _4 to _21; those have to be asked
// for by their own IDs.
KEYMOOR_COM_INTERFACE(ICoreWebView2_22, ICoreWebView2_3,
                      "{DB75DFC7-A857-4632-A398-6969DDE26C0A}", 125);

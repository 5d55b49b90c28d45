/*
 * Compile-time declarations for answering a page's requests from the shell. A request and a
 * response each lead to their own headers object through get_Headers, and both kinds of headers
 * give out the same iterator type. Bodies pass as IStream pointers and text as wide strings; a
 * string received through an LPWSTR* is the caller's to free, and an interface received through a
 * double pointer is the caller's to release. All six interfaces derive straight from IUnknown, so
 * none converts to another and each table starts again at slot 3.
 */
#pragma once

// Intercepted requests and the responses the shell gives them: request, response, their
// headers, the headers' iterator, and the deferral that lets an answer come later. A response's
// content stream is read on a background thread.

#include "platform/windows/web_view/webview2/forward.h"
#include "platform/windows/web_view/webview2/interface_declaration.h"
#include "platform/windows/web_view/webview2/types.h"

// slot, method, parameters: see interface_declaration.h.
#define KEYMOOR_ICoreWebView2WebResourceRequest_METHODS(METHOD) \
  METHOD(3, get_Uri, (LPWSTR* uri))                             \
  METHOD(4, put_Uri, (LPCWSTR uri))                             \
  METHOD(5, get_Method, (LPWSTR* method))                       \
  METHOD(6, put_Method, (LPCWSTR method))                       \
  METHOD(7, get_Content, (IStream** content))                   \
  METHOD(8, put_Content, (IStream* content))                    \
  METHOD(9, get_Headers, (ICoreWebView2HttpRequestHeaders** headers))
// Seven rows after IUnknown's three make 10. The headers have a getter and no setter: they are
// changed through the object that get_Headers returns, not by replacing it.
KEYMOOR_COM_INTERFACE(ICoreWebView2WebResourceRequest, IUnknown,
                      "{97055CD4-512C-4264-8B5F-E3F446CEA6A5}", 10);

// As long as the request's table but ordered differently: get_Content is slot 3 here and slot 7
// there, so rows must not be copied from one to the other.
#define KEYMOOR_ICoreWebView2WebResourceResponse_METHODS(METHOD)       \
  METHOD(3, get_Content, (IStream** content))                          \
  METHOD(4, put_Content, (IStream* content))                           \
  METHOD(5, get_Headers, (ICoreWebView2HttpResponseHeaders** headers)) \
  METHOD(6, get_StatusCode, (int* statusCode))                         \
  METHOD(7, put_StatusCode, (int statusCode))                          \
  METHOD(8, get_ReasonPhrase, (LPWSTR* reasonPhrase))                  \
  METHOD(9, put_ReasonPhrase, (LPCWSTR reasonPhrase))
KEYMOOR_COM_INTERFACE(ICoreWebView2WebResourceResponse, IUnknown,
                      "{AAFCC94F-FA27-48FD-97DF-830EF75AAEC9}", 10);

// Request headers can be replaced and removed with SetHeader and RemoveHeader; the response's
// table below has AppendHeader instead and neither of these.
#define KEYMOOR_ICoreWebView2HttpRequestHeaders_METHODS(METHOD)                             \
  METHOD(3, GetHeader, (LPCWSTR name, LPWSTR* value))                                       \
  METHOD(4, GetHeaders, (LPCWSTR name, ICoreWebView2HttpHeadersCollectionIterator** value)) \
  METHOD(5, Contains, (LPCWSTR name, BOOL* value))                                          \
  METHOD(6, SetHeader, (LPCWSTR name, LPCWSTR value))                                       \
  METHOD(7, RemoveHeader, (LPCWSTR name))                                                   \
  METHOD(8, GetIterator, (ICoreWebView2HttpHeadersCollectionIterator** value))
KEYMOOR_COM_INTERFACE(ICoreWebView2HttpRequestHeaders, IUnknown,
                      "{E86CAC0E-5523-465C-B536-8FB9FC8C8C60}", 9);

// Contains and GetHeader stand in the opposite order to the request's table: slots 4 and 5 here, 5
// and 3 there. Code for one headers type cannot be pointed at the other by a cast.
#define KEYMOOR_ICoreWebView2HttpResponseHeaders_METHODS(METHOD)                            \
  METHOD(3, AppendHeader, (LPCWSTR name, LPCWSTR value))                                    \
  METHOD(4, Contains, (LPCWSTR name, BOOL* value))                                          \
  METHOD(5, GetHeader, (LPCWSTR name, LPWSTR* value))                                       \
  METHOD(6, GetHeaders, (LPCWSTR name, ICoreWebView2HttpHeadersCollectionIterator** value)) \
  METHOD(7, GetIterator, (ICoreWebView2HttpHeadersCollectionIterator** value))
// Five rows after IUnknown's three make 8, one fewer than for the request headers.
KEYMOOR_COM_INTERFACE(ICoreWebView2HttpResponseHeaders, IUnknown,
                      "{03C5FF5A-9B45-4A88-881C-89A9F328619C}", 8);

// GetCurrentHeader hands out two strings for the caller to free; it fails once MoveNext has
// reported the end.
#define KEYMOOR_ICoreWebView2HttpHeadersCollectionIterator_METHODS(METHOD) \
  METHOD(3, GetCurrentHeader, (LPWSTR* name, LPWSTR* value))               \
  METHOD(4, get_HasCurrentHeader, (BOOL* hasCurrent))                      \
  METHOD(5, MoveNext, (BOOL* hasNext))
// To walk the headers, ask get_HasCurrentHeader before the first GetCurrentHeader, since a
// collection may be empty, then let MoveNext's hasNext decide whether to go round again. Both
// strings of each step have to be freed, not just the value.
KEYMOOR_COM_INTERFACE(ICoreWebView2HttpHeadersCollectionIterator, IUnknown,
                      "{0702FC30-F43B-47BB-AB52-A42CB552AD9F}", 6);

// Complete exactly once per deferral taken.
#define KEYMOOR_ICoreWebView2Deferral_METHODS(METHOD) METHOD(3, Complete, ())
// A single row, so the length is 3 + 1 = 4. Complete and Release are separate duties: the first
// ends the wait, the second gives up the reference.
KEYMOOR_COM_INTERFACE(ICoreWebView2Deferral, IUnknown, "{C10E7F7B-B585-46F0-A623-8BEFBF3E4EE0}",
                      4);

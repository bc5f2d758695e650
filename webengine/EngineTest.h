// Test entries of node.dll, outside the engine contract (duilib/WkeApi.h):
// what a page would do that this engine's pages cannot (it runs no script),
// and what a view shows, for tests to read. node.dll exports each under its
// plain name like the contract's functions; tests find them with
// GetProcAddress through the types below. The contract's rules hold: a null
// view is ignored (getters answer 0 or null), calls come on the view's
// thread, and what is raised is delivered from the view's message processing
// in turn with the events of its loads.
#pragma once

#include "duilib/WkeApi.h"

// A script call of the page with a method and a content text.
typedef void(WKE_CALL* wkeTestRaiseScriptCallProc)(wkeWebView view, const wchar_t* method,
                                                   const wchar_t* content) noexcept;
typedef void(WKE_CALL* wkeTestRaiseAlertProc)(wkeWebView view, const wchar_t* message) noexcept;
// A new window for `url`; a view the create-view callback returns loads it.
typedef void(WKE_CALL* wkeTestRaiseNewWindowProc)(wkeWebView view, const wchar_t* url) noexcept;
typedef void(WKE_CALL* wkeTestRaiseDownloadProc)(wkeWebView view, const wchar_t* url) noexcept;

// What the view shows. Texts belong to the view and stay valid until its
// page changes (or, for the script answer, until the next script call).
typedef const wchar_t*(WKE_CALL* wkeTestGetTitleProc)(wkeWebView view) noexcept;
typedef int(WKE_CALL* wkeTestGetLineCountProc)(wkeWebView view) noexcept;
// A line of text before wrapping; null outside 0 .. count - 1.
typedef const wchar_t*(WKE_CALL* wkeTestGetLineProc)(wkeWebView view, int index) noexcept;
// The HTTP status of the reply shown; 0 for a blank page, a failure or none.
typedef int(WKE_CALL* wkeTestGetStatusProc)(wkeWebView view) noexcept;
// The height of the body text in pixels (zoom and minimum font size applied).
typedef int(WKE_CALL* wkeTestGetTextHeightProc)(wkeWebView view) noexcept;
// The answer of the last script call, as copied from the callback.
typedef const wchar_t*(WKE_CALL* wkeTestGetScriptAnswerProc)(wkeWebView view) noexcept;

// The web engine contract: what node.dll exports and what its callers may
// rely on. node.dll exports every function below under its plain name with
// the C calling convention (extern "C" __cdecl), so GetProcAddress finds
// each one by the name written here. The library binds them at run time
// (duilib/WkeBinding.h). node.dll includes this header and checks each of its
// definitions against the function's type, for example
// static_assert(std::is_same_v<decltype(&wkeConfigure), wkeConfigureProc>).
//
// Rules every function keeps:
// - Nothing is thrown across the contract: every function and callback type is
//   noexcept (the engine and the program each carry their own runtime); a
//   failure is the documented null, false or nothing.
// - Texts are wide (UTF-16) unless the type says char; the engine copies what
//   it is given and never keeps a caller's pointer.
// - A null view is accepted and ignored (getters answer 0 or null).
// - A view belongs to the thread that created it; its functions are called on
//   that thread, and the engine calls every callback on that thread, from its
//   own message processing, never from inside a function of this list.
// - A callback's `param` is the value given when it was registered.
#pragma once

#include <windows.h>

#define WKE_CALL __cdecl

// A web view: one page in one child window. Made by wkeCreateWebWindow,
// released by wkeDestroyWebWindow; owned by whoever created it.
typedef struct wkeWebViewImpl* wkeWebView;
// An engine-owned text, valid during the callback that hands it out; read it
// with wkeGetStringW.
typedef struct wkeStringImpl* wkeString;
// The page's script call waiting for its answer (engine-owned, valid during
// the script-to-native callback).
typedef struct wkeJsListenerImpl* wkeJsListener;

enum wkeProxyType {
    WKE_PROXY_NONE = 0,
    WKE_PROXY_HTTP = 1,
    WKE_PROXY_SOCKS4 = 2,
    WKE_PROXY_SOCKS4A = 3,
    WKE_PROXY_SOCKS5 = 4,
    WKE_PROXY_SOCKS5HOSTNAME = 5,
};

struct wkeProxy {
    wkeProxyType type;
    char hostname[100];  // zero-terminated
    unsigned short port;
    char username[50];   // zero-terminated
    char password[50];   // zero-terminated
};

// Bits of wkeSettings::mask: which members of the record are to be applied.
enum wkeSettingMask {
    WKE_SETTING_PROXY = 1,
};

// Engine settings; members whose bit is clear in `mask` are left as they are.
struct wkeSettings {
    wkeProxy proxy;
    unsigned int mask;
};

enum wkeNavigationType {
    WKE_NAVIGATION_TYPE_LINKCLICK = 0,
    WKE_NAVIGATION_TYPE_FORMSUBMIT = 1,
    WKE_NAVIGATION_TYPE_BACKFORWARD = 2,
    WKE_NAVIGATION_TYPE_RELOAD = 3,
    WKE_NAVIGATION_TYPE_FORMRESUBMIT = 4,
    WKE_NAVIGATION_TYPE_OTHER = 5,
};

enum wkeLoadingResult {
    WKE_LOADING_SUCCEEDED = 0,
    WKE_LOADING_FAILED = 1,
    WKE_LOADING_CANCELED = 2,
};

// What a page asked for when it opened a new window.
struct wkeNewViewInfo {
    wkeNavigationType navigationType;
    wkeString url;     // the address to open
    wkeString target;  // the target frame name, may be empty
    int x, y, width, height;
};

// Callbacks.
typedef void(WKE_CALL* wkeTitleChangedCallback)(wkeWebView view, void* param, const wchar_t* title) noexcept;
typedef void(WKE_CALL* wkeURLChangedCallback)(wkeWebView view, void* param, const wchar_t* url) noexcept;
typedef void(WKE_CALL* wkeAlertBoxCallback)(wkeWebView view, void* param, const wchar_t* message) noexcept;
// True lets the engine load `url`; false drops the navigation.
typedef bool(WKE_CALL* wkeNavigationCallback)(wkeWebView view, void* param, wkeNavigationType type,
                                              const wchar_t* url) noexcept;
// The view that shows the new window, or null for none (the request is dropped).
typedef wkeWebView(WKE_CALL* wkeCreateViewCallback)(wkeWebView view, void* param, const wkeNewViewInfo* info) noexcept;
typedef void(WKE_CALL* wkeDocumentReadyCallback)(wkeWebView view, void* param) noexcept;
// `failedReason` is null unless `result` is WKE_LOADING_FAILED.
typedef void(WKE_CALL* wkeLoadingFinishCallback)(wkeWebView view, void* param, const wchar_t* url,
                                                 wkeLoadingResult result, const wchar_t* failedReason) noexcept;
// A page's call into the program with a method name and a content text. The
// answer goes back to the page; it stays valid until the next call of the
// same callback on the same view, and the engine copies it at once.
typedef const wchar_t*(WKE_CALL* wkeJsCallCallback)(wkeWebView view, void* param, const wchar_t* method,
                                                     const wchar_t* content, wkeJsListener listener) noexcept;
// A link the engine does not show but downloads; the program decides what to do.
typedef void(WKE_CALL* wkeDownloadCallback)(wkeWebView view, void* param, const wchar_t* url) noexcept;

// Functions of node.dll, by their export names.

// Starts the engine; called again by every user, later calls only apply the
// settings. Null settings: the engine's defaults.
typedef void(WKE_CALL* wkeInitializeExProc)(const wkeSettings* settings) noexcept;
// Applies the members of `settings` that its mask selects, to every view;
// null changes nothing.
typedef void(WKE_CALL* wkeConfigureProc)(const wkeSettings* settings) noexcept;

// A view as a visible child window of `parent` at the given client
// rectangle; null when it cannot be made.
typedef wkeWebView(WKE_CALL* wkeCreateWebWindowProc)(HWND parent, int x, int y, int width, int height) noexcept;
// Releases the view; its window may already be gone with its parent. No
// callback of the view runs afterwards.
typedef void(WKE_CALL* wkeDestroyWebWindowProc)(wkeWebView view) noexcept;
// Places the view's window in its parent's client area.
typedef void(WKE_CALL* wkeMoveWindowProc)(wkeWebView view, int x, int y, int width, int height) noexcept;
typedef void(WKE_CALL* wkeShowWindowProc)(wkeWebView view, bool show) noexcept;

typedef void(WKE_CALL* wkeLoadURLWProc)(wkeWebView view, const wchar_t* url) noexcept;
// Loads `url` with a POST of `length` bytes of `data` (form-encoded text).
typedef void(WKE_CALL* wkePostURLWProc)(wkeWebView view, const wchar_t* url, const char* data, int length) noexcept;
typedef void(WKE_CALL* wkeReloadProc)(wkeWebView view) noexcept;
// False when there is no page to go to.
typedef bool(WKE_CALL* wkeGoBackProc)(wkeWebView view) noexcept;
typedef bool(WKE_CALL* wkeGoForwardProc)(wkeWebView view) noexcept;

// Page zoom, 1.0 = 100%.
typedef void(WKE_CALL* wkeSetZoomFactorProc)(wkeWebView view, float factor) noexcept;
typedef float(WKE_CALL* wkeGetZoomFactorProc)(wkeWebView view) noexcept;
// Engine tuning by name and value text, such as "minimumFontSize", "8";
// unknown names are ignored.
typedef void(WKE_CALL* wkeSetDebugConfigProc)(wkeWebView view, const char* name, const char* value) noexcept;
// The folder in which the engine keeps the view's cookies, in a file of its
// own naming.
typedef void(WKE_CALL* wkeSetCookieJarPathProc)(wkeWebView view, const wchar_t* path) noexcept;
// The text of an engine string; null only for a null string.
typedef const wchar_t*(WKE_CALL* wkeGetStringWProc)(wkeString string) noexcept;

// Callback registration: one callback of each kind per view; a null callback
// removes it. Without a navigation callback every navigation is allowed;
// without a create-view callback no new window is made.
typedef void(WKE_CALL* wkeOnTitleChangedProc)(wkeWebView view, wkeTitleChangedCallback callback, void* param) noexcept;
typedef void(WKE_CALL* wkeOnURLChangedProc)(wkeWebView view, wkeURLChangedCallback callback, void* param) noexcept;
typedef void(WKE_CALL* wkeOnAlertBoxProc)(wkeWebView view, wkeAlertBoxCallback callback, void* param) noexcept;
typedef void(WKE_CALL* wkeOnNavigationProc)(wkeWebView view, wkeNavigationCallback callback, void* param) noexcept;
typedef void(WKE_CALL* wkeOnCreateViewProc)(wkeWebView view, wkeCreateViewCallback callback, void* param) noexcept;
typedef void(WKE_CALL* wkeOnDocumentReadyProc)(wkeWebView view, wkeDocumentReadyCallback callback,
                                             void* param) noexcept;
typedef void(WKE_CALL* wkeOnLoadingFinishProc)(wkeWebView view, wkeLoadingFinishCallback callback,
                                             void* param) noexcept;
typedef void(WKE_CALL* wkeOnJsCallProc)(wkeWebView view, wkeJsCallCallback callback, void* param) noexcept;
typedef void(WKE_CALL* wkeOnDownloadProc)(wkeWebView view, wkeDownloadCallback callback, void* param) noexcept;

// Beside the contract: the file the engine writes a line into for each
// failure it catches and goes on from. The binding calls it, when the engine
// exports it, with the program's log file before it starts the engine; the
// engine writes the file itself (it cannot share the program's runtime) and
// writes nothing until it is named.
typedef void(WKE_CALL* wkeSetLogFileProc)(const wchar_t* path) noexcept;

#include "duilib/WkeBinding.h"

#include <mutex>

namespace DuiLib {

wkeConfigureProc wkeConfigure = nullptr;
wkeCreateWebWindowProc wkeCreateWebWindow = nullptr;
wkeDestroyWebWindowProc wkeDestroyWebWindow = nullptr;
wkeMoveWindowProc wkeMoveWindow = nullptr;
wkeShowWindowProc wkeShowWindow = nullptr;
wkeLoadURLWProc wkeLoadURLW = nullptr;
wkePostURLWProc wkePostURLW = nullptr;
wkeReloadProc wkeReload = nullptr;
wkeGoBackProc wkeGoBack = nullptr;
wkeGoForwardProc wkeGoForward = nullptr;
wkeSetZoomFactorProc wkeSetZoomFactor = nullptr;
wkeGetZoomFactorProc wkeGetZoomFactor = nullptr;
wkeSetDebugConfigProc wkeSetDebugConfig = nullptr;
wkeSetCookieJarPathProc wkeSetCookieJarPath = nullptr;
wkeGetStringWProc wkeGetStringW = nullptr;
wkeOnTitleChangedProc wkeOnTitleChanged = nullptr;
wkeOnURLChangedProc wkeOnURLChanged = nullptr;
wkeOnAlertBoxProc wkeOnAlertBox = nullptr;
wkeOnNavigationProc wkeOnNavigation = nullptr;
wkeOnCreateViewProc wkeOnCreateView = nullptr;
wkeOnDocumentReadyProc wkeOnDocumentReady = nullptr;
wkeOnLoadingFinishProc wkeOnLoadingFinish = nullptr;
wkeOnJsCallProc wkeOnJsCall = nullptr;
wkeOnDownloadProc wkeOnDownload = nullptr;

namespace {

struct Binding {
    const char* name;
    void* slot;  // the address of one of the pointers above
};

template <typename Proc>
Binding Bind(const char* name, Proc& pointer) {
    return {name, &pointer};
}

const Binding kBindings[] = {
    Bind("wkeConfigure", wkeConfigure),
    Bind("wkeCreateWebWindow", wkeCreateWebWindow),
    Bind("wkeDestroyWebWindow", wkeDestroyWebWindow),
    Bind("wkeMoveWindow", wkeMoveWindow),
    Bind("wkeShowWindow", wkeShowWindow),
    Bind("wkeLoadURLW", wkeLoadURLW),
    Bind("wkePostURLW", wkePostURLW),
    Bind("wkeReload", wkeReload),
    Bind("wkeGoBack", wkeGoBack),
    Bind("wkeGoForward", wkeGoForward),
    Bind("wkeSetZoomFactor", wkeSetZoomFactor),
    Bind("wkeGetZoomFactor", wkeGetZoomFactor),
    Bind("wkeSetDebugConfig", wkeSetDebugConfig),
    Bind("wkeSetCookieJarPath", wkeSetCookieJarPath),
    Bind("wkeGetStringW", wkeGetStringW),
    Bind("wkeOnTitleChanged", wkeOnTitleChanged),
    Bind("wkeOnURLChanged", wkeOnURLChanged),
    Bind("wkeOnAlertBox", wkeOnAlertBox),
    Bind("wkeOnNavigation", wkeOnNavigation),
    Bind("wkeOnCreateView", wkeOnCreateView),
    Bind("wkeOnDocumentReady", wkeOnDocumentReady),
    Bind("wkeOnLoadingFinish", wkeOnLoadingFinish),
    Bind("wkeOnJsCall", wkeOnJsCall),
    Bind("wkeOnDownload", wkeOnDownload),
};

std::mutex g_bindLock;
wkeInitializeExProc g_engineInitialize = nullptr;  // set once the engine is bound

}  // namespace

bool wkeInitializeEx(const wkeSettings* settings) {
    std::lock_guard lock(g_bindLock);
    if (!g_engineInitialize) {
        // The module stays loaded for the rest of the process: the pointers
        // point into it.
        HMODULE engine = LoadLibraryW(L"node.dll");
        if (!engine) return false;
        auto initialize = reinterpret_cast<wkeInitializeExProc>(
            reinterpret_cast<void*>(GetProcAddress(engine, "wkeInitializeEx")));
        if (!initialize) {
            FreeLibrary(engine);
            return false;
        }
        initialize(settings);
        for (const Binding& b : kBindings) {
            FARPROC proc = GetProcAddress(engine, b.name);
            if (!proc) MessageBoxA(nullptr, "wke api not found", b.name, MB_OK);
            *static_cast<FARPROC*>(b.slot) = proc;
        }
        g_engineInitialize = initialize;
        return true;
    }
    g_engineInitialize(settings);
    return true;
}

}  // namespace DuiLib

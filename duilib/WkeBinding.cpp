#include "duilib/WkeBinding.h"

#include <mutex>
#include <type_traits>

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

// One function of the engine: its export name and where its pointer goes.
struct Binding {
    const char* name;
    void (*assign)(FARPROC proc) noexcept;
};

template <auto& Pointer>
void Assign(FARPROC proc) noexcept {
    Pointer = reinterpret_cast<std::remove_reference_t<decltype(Pointer)>>(reinterpret_cast<void*>(proc));
}

const Binding kBindings[] = {
    {"wkeConfigure", &Assign<wkeConfigure>},
    {"wkeCreateWebWindow", &Assign<wkeCreateWebWindow>},
    {"wkeDestroyWebWindow", &Assign<wkeDestroyWebWindow>},
    {"wkeMoveWindow", &Assign<wkeMoveWindow>},
    {"wkeShowWindow", &Assign<wkeShowWindow>},
    {"wkeLoadURLW", &Assign<wkeLoadURLW>},
    {"wkePostURLW", &Assign<wkePostURLW>},
    {"wkeReload", &Assign<wkeReload>},
    {"wkeGoBack", &Assign<wkeGoBack>},
    {"wkeGoForward", &Assign<wkeGoForward>},
    {"wkeSetZoomFactor", &Assign<wkeSetZoomFactor>},
    {"wkeGetZoomFactor", &Assign<wkeGetZoomFactor>},
    {"wkeSetDebugConfig", &Assign<wkeSetDebugConfig>},
    {"wkeSetCookieJarPath", &Assign<wkeSetCookieJarPath>},
    {"wkeGetStringW", &Assign<wkeGetStringW>},
    {"wkeOnTitleChanged", &Assign<wkeOnTitleChanged>},
    {"wkeOnURLChanged", &Assign<wkeOnURLChanged>},
    {"wkeOnAlertBox", &Assign<wkeOnAlertBox>},
    {"wkeOnNavigation", &Assign<wkeOnNavigation>},
    {"wkeOnCreateView", &Assign<wkeOnCreateView>},
    {"wkeOnDocumentReady", &Assign<wkeOnDocumentReady>},
    {"wkeOnLoadingFinish", &Assign<wkeOnLoadingFinish>},
    {"wkeOnJsCall", &Assign<wkeOnJsCall>},
    {"wkeOnDownload", &Assign<wkeOnDownload>},
};

std::mutex g_bindLock;
wkeInitializeExProc g_engineInitialize = nullptr;  // set once the engine is bound

}  // namespace

bool wkeInitializeEx(const wkeSettings* settings) noexcept {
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
            b.assign(proc);
        }
        g_engineInitialize = initialize;
        return true;
    }
    g_engineInitialize(settings);
    return true;
}

}  // namespace DuiLib

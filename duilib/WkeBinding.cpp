/*
 * Binds the web engine at run time. wkeInitializeEx loads node.dll from EnginePath under
 * g_bindLock, names the log file and starts the engine through its own wkeInitializeEx, then fills
 * each exported pointer from the kBindings table. g_engineInitialize doubles as the bound flag:
 * once it is set, SetWkeEngineFolder refuses and later wkeInitializeEx calls only forward their
 * settings. Until binding succeeds every pointer below is null.
 */
#include "duilib/WkeBinding.h"

#include "core/Log.h"

#include <mutex>
#include <string>
#include <type_traits>

namespace DuiLib {

// One process-wide pointer per engine function, null until wkeInitializeEx binds it and null for
// good when the engine lacks that export.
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
    // Stores the looked-up address, null included, into the pointer this entry stands for.
    void (*assign)(FARPROC proc) noexcept;
};

// One instance per pointer variable, so every table entry can hold a plain function that knows its
// own target; the cast through void* turns the FARPROC into that pointer's exact type.
template <auto& Pointer>
void Assign(FARPROC proc) noexcept {
    Pointer = reinterpret_cast<std::remove_reference_t<decltype(Pointer)>>(reinterpret_cast<void*>(proc));
}

// wkeInitializeEx is not listed: it is looked up on its own before the rest and kept in
// g_engineInitialize.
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

// Held by SetWkeEngineFolder and wkeInitializeEx for their whole run, so binding happens once and
// the folder cannot change during it.
std::mutex g_bindLock;
wkeInitializeExProc g_engineInitialize = nullptr;  // set once the engine is bound
std::wstring g_engineFolder;                       // empty: the executable's folder

// The folder of the running executable, without a closing backslash; empty
// when it cannot be told. duikitu keeps no copy of core's AppFolder: this is
// the library's own question, asked when the engine is bound.
std::wstring ExecutableFolder() {
    std::wstring path(MAX_PATH, L'\0');
    while (true) {
        // GetModuleFileNameW fills the whole buffer when the path is longer, so a length equal to
        // the size means the path was cut off; the buffer then doubles, 260 to 520 to 1040, until
        // the path fits.
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    // Either separator counts: C:\App\prog.exe gives C:\App, and a path with no separator gives
    // empty.
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

std::wstring EnginePath() {
    std::wstring folder = g_engineFolder.empty() ? ExecutableFolder() : g_engineFolder;
    if (folder.empty()) return {};
    if (folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
    return folder + L"node.dll";
}

}  // namespace

bool SetWkeEngineFolder(const wchar_t* folder) noexcept try {
    std::lock_guard lock(g_bindLock);
    // A set g_engineInitialize means the engine is already loaded from the old folder, so a new
    // folder would have no effect.
    if (g_engineInitialize || !folder || !*folder) return false;
    g_engineFolder = folder;
    return true;
} catch (...) {
    LogCurrentException(L"SetWkeEngineFolder");
    return false;
}

bool wkeInitializeEx(const wkeSettings* settings) noexcept try {
    std::lock_guard lock(g_bindLock);
    if (!g_engineInitialize) {
        const std::wstring path = EnginePath();
        if (path.empty()) return false;
        // The module stays loaded for the rest of the process: the pointers
        // point into it.
        HMODULE engine = LoadLibraryW(path.c_str());
        if (!engine) return false;
        auto initialize = reinterpret_cast<wkeInitializeExProc>(
            reinterpret_cast<void*>(GetProcAddress(engine, "wkeInitializeEx")));
        if (!initialize) {
            FreeLibrary(engine);
            return false;
        }
        // Named first, so that a failure of the start is logged too.
        if (auto setLogFile = reinterpret_cast<wkeSetLogFileProc>(
                reinterpret_cast<void*>(GetProcAddress(engine, "wkeSetLogFile")))) {
            setLogFile(GetLogFilePath());
        }
        // The pointers are still null while the engine starts; they are filled only after it
        // returns.
        initialize(settings);
        for (const Binding& b : kBindings) {
            FARPROC proc = GetProcAddress(engine, b.name);
            // A missing export is reported but not fatal: its pointer is set to null and binding
            // goes on.
            if (!proc) MessageBoxA(nullptr, "wke api not found", b.name, MB_OK);
            b.assign(proc);
        }
        // Set last, so any call that returns early leaves the binding unbound and a later call
        // tries again.
        g_engineInitialize = initialize;
        return true;
    }
    g_engineInitialize(settings);
    return true;
} catch (...) {
    LogCurrentException(L"wkeInitializeEx");
    return false;
}

}  // namespace DuiLib

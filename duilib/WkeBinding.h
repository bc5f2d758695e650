// The program's binding of the web engine node.dll (contract in
// duilib/WkeApi.h). wkeInitializeEx loads the engine once per process, by its
// full path in the running executable's folder (never by its bare name, which
// would let the current folder or PATH supply another file), and looks up
// each of its functions by name; every function gets one process-wide pointer
// here, null while unbound. Callers test a pointer before calling through it.
#pragma once

#include "duilib/UIDefs.h"
#include "duilib/WkeApi.h"

namespace DuiLib {

// Makes the binding load node.dll from `folder` instead of the executable's
// folder. False, changing nothing, once the engine is bound or for a null or
// empty folder.
[[nodiscard]] DUILIB_API bool SetWkeEngineFolder(const wchar_t* folder) noexcept;

// Loads node.dll from the engine folder, names the library's log file
// (CPaintManagerUI::SetLogFile) as the engine's (wkeSetLogFile, when the
// engine has it), runs its own wkeInitializeEx with `settings` (may be
// null) and binds the engine's functions. A function the engine lacks is
// reported with a message box (text "wke api not found", caption its name)
// and its pointer stays null. False, with nothing bound, when the library or
// its wkeInitializeEx is missing. Once bound, later calls only run the
// engine's wkeInitializeEx again; the library stays loaded for the process.
[[nodiscard]] DUILIB_API bool wkeInitializeEx(const wkeSettings* settings = nullptr) noexcept;

DUILIB_API extern wkeConfigureProc wkeConfigure;
DUILIB_API extern wkeCreateWebWindowProc wkeCreateWebWindow;
DUILIB_API extern wkeDestroyWebWindowProc wkeDestroyWebWindow;
DUILIB_API extern wkeMoveWindowProc wkeMoveWindow;
DUILIB_API extern wkeShowWindowProc wkeShowWindow;
DUILIB_API extern wkeLoadURLWProc wkeLoadURLW;
DUILIB_API extern wkePostURLWProc wkePostURLW;
DUILIB_API extern wkeReloadProc wkeReload;
DUILIB_API extern wkeGoBackProc wkeGoBack;
DUILIB_API extern wkeGoForwardProc wkeGoForward;
DUILIB_API extern wkeSetZoomFactorProc wkeSetZoomFactor;
DUILIB_API extern wkeGetZoomFactorProc wkeGetZoomFactor;
DUILIB_API extern wkeSetDebugConfigProc wkeSetDebugConfig;
DUILIB_API extern wkeSetCookieJarPathProc wkeSetCookieJarPath;
DUILIB_API extern wkeGetStringWProc wkeGetStringW;
DUILIB_API extern wkeOnTitleChangedProc wkeOnTitleChanged;
DUILIB_API extern wkeOnURLChangedProc wkeOnURLChanged;
DUILIB_API extern wkeOnAlertBoxProc wkeOnAlertBox;
DUILIB_API extern wkeOnNavigationProc wkeOnNavigation;
DUILIB_API extern wkeOnCreateViewProc wkeOnCreateView;
DUILIB_API extern wkeOnDocumentReadyProc wkeOnDocumentReady;
DUILIB_API extern wkeOnLoadingFinishProc wkeOnLoadingFinish;
DUILIB_API extern wkeOnJsCallProc wkeOnJsCall;
DUILIB_API extern wkeOnDownloadProc wkeOnDownload;

}  // namespace DuiLib

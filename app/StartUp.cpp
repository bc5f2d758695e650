#include "app/StartUp.h"

#include "app/CrashHandling.h"
#include "app/DpiScale.h"
#include "app/ExitWait.h"
#include "app/StartSwitches.h"
#include "app/StartupClock.h"
#include "app/imaging/FailureLog.h"
#include "app/mainframe/MainFrame.h"
#include "app/ui/OnlineServices.h"
#include "app/ui/SystemCalls.h"
#include "app/ui/WndShadow.h"
#include "core/base/Handles.h"
#include "core/base/Log.h"
#include "core/base/SystemHelpers.h"
#include "core/base/Utilities.h"
#include "core/config/AppConfig.h"
#include "core/config/AppContext.h"
#include "core/config/LangFile.h"
#include "core/config/OemConfig.h"
#include "core/net/CurlGlobal.h"
#include "duilib/PaintManagerUI.h"
#include "services/ServerUrls.h"

#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <memory>
#include <new>

namespace {

// The skin draws the frame.
constexpr DWORD kMainWindowStyle = WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
static_assert(kMainWindowStyle == 0x10CB0000, "the main window's style");
constexpr int kProgramIcon = 205;

int ExcepRunAutoOfServices() noexcept {
    try {
        return OnlineServices().GetExcepRunAuto();
    } catch (...) {
        LogCurrentException(L"ExcepRunAutoOfServices");
        return 0;  // a crash that cannot ask restarts nothing
    }
}

bool UploadThroughServices(const std::wstring& path, bool async) {
    return OnlineServices().StartErrorFileUpload(path, async);
}

void ShowSkinLost() {
    SystemCalls.messageBox(nullptr, GetLangString(L"SkinLost", L"UI").c_str(), L"Error", MB_ICONINFORMATION);
}

void ChooseDpi() {
    const int monitorDpi = ReadMainMonitorDpi();
    DebugTrace(L"sys DPI is %d\n", monitorDpi);
    const DpiScale scale = ChooseDpiScale(monitorDpi);
    if (!DuiLib::CPaintManagerUI::SetDPIAwareness(scale.awareness))
        WriteLogLine(L"DPI awareness %d not set", scale.awareness);
    DuiLib::CPaintManagerUI::SetAllDPI(scale.dpi);
}

// "/install": the program once more, unelevated where that can be had.
void StartOwnProgram() {
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        WriteLogLine(L"install: the program's own path is not known");
        return;
    }
    if (!IsPreVista() && IsUserAnAdmin()) {
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION started{};
        if (RunAsDesktopUser(path, nullptr, nullptr, &startup, &started)) {
            const core::UniqueHandle process(started.hProcess);
            const core::UniqueHandle thread(started.hThread);
            return;
        }
    }
    SystemCalls.shellExecute(nullptr, L"open", path, nullptr, nullptr, SW_SHOW);
}

// The user's own extension, loaded when present and kept for the whole run.
void LoadExtension() {
    const std::wstring path = UserDataPath(L"ext.dll");
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return;
    if (!SystemCalls.loadLibrary(path.c_str())) WriteLogLine(L"ext.dll not loaded: %lu", GetLastError());
}

// GDI+ for the run of the main window: version 1, no debug callback, its
// background thread and the external codecs on.
class GdiplusRun {
public:
    GdiplusRun() {
        const Gdiplus::GdiplusStartupInput input(nullptr, FALSE, FALSE);
        ok_ = SystemCalls.gdiplusStartup(&token_, &input, nullptr) == Gdiplus::Ok;
        if (!ok_) WriteLogLine(L"GDI+ did not start");
    }
    ~GdiplusRun() {
        // The library's cached images are GDI+ objects: gone before GDI+.
        DuiLib::CPaintManagerUI::Shutdown();
        if (ok_) SystemCalls.gdiplusShutdown(token_);
    }
    GdiplusRun(const GdiplusRun&) = delete;
    GdiplusRun& operator=(const GdiplusRun&) = delete;

private:
    ULONG_PTR token_ = 0;
    bool ok_ = false;
};

// A thread timer's message comes only when no other message, and no paint,
// is waiting: the main window has painted, and the network may start.
void CALLBACK ReleaseNetworkWhenIdle(HWND, UINT, UINT_PTR timer, DWORD) noexcept {
    KillTimer(nullptr, timer);
    core::ReleaseCurlInit();
}

void RunMainWindow(IOnlineServices& services) {
    MarkStartup(StartupMark::kWindowCreating);
    // Closing the window deletes the object, whose destructor posts WM_QUIT.
    std::unique_ptr<CMainFrame> made(new (std::nothrow) CMainFrame);
    if (!made) {
        WriteLogLine(L"no memory for the main window");
        return;
    }
    const HWND wnd =
        SystemCalls.createWindow(*made, nullptr, AppProductName.c_str(), kMainWindowStyle, 0, 0, 0, 800, 600);
    if (!wnd) {
        // The object is still ours; without a window no message loop could end.
        WriteLogLine(L"the main window could not be created");
        return;
    }
    CMainFrame* const frame = made.release();  // the window deletes it from here on
    frame->CenterWindow();
    frame->SetIcon(kProgramIcon);
    MarkStartup(StartupMark::kWindowCreated);
    WatchFirstPaint(wnd);
    if (!services.IsUpdateChecking()) services.StartDailyCheck(wnd);
    if (!SetTimer(nullptr, 0, 0, &ReleaseNetworkWhenIdle)) core::ReleaseCurlInit();
    MarkStartup(StartupMark::kLoopEntered);
    DuiLib::CPaintManagerUI::MessageLoop();
}

}  // namespace

int RunApp(HINSTANCE instance, const wchar_t* commandLine) {
    if (!OemConfig.LoadSkinResource()) {
        ShowSkinLost();
        return 0;
    }
    DuiLib::CPaintManagerUI::SetInstance(instance);
    DuiLib::CPaintManagerUI::SetSkinExt(L".skin");
    DuiLib::CPaintManagerUI::SetSkinPath(AppPath(L"skin\\"));
    if (!DuiLib::CPaintManagerUI::SetResourceZip(OemConfig.skinData, OemConfig.skinSize)) {
        WriteLogLine(L"skin archive damaged");
        ShowSkinLost();
        return 0;
    }

    IOnlineServices& services = OnlineServices();
    const StartSwitches switches = ReadStartSwitches(commandLine ? commandLine : L"");
    switch (switches.action) {
    case StartAction::Uninstall:
        if (const HWND running = SystemCalls.findWindow(kMainWindowClass, nullptr))
            PostMessageW(running, WM_CLOSE, 0, 0);
        SystemCalls.shellExecute(nullptr, L"open", AppPath(L"uninst.exe").c_str(), nullptr, AppFolder, SW_SHOW);
        return 0;
    case StartAction::TjUninstall:
        services.SendActionReport(2, false);
        return 0;
    case StartAction::Install:
        StartOwnProgram();
        return 0;
    case StartAction::Run:
        break;
    }
    if (switches.debug) {
        DebugMode = 1;
        EnableDebugTrace(1);
    }

    if (IsConfigLoaded() && services.HasPendingInstaller() && services.AskRunInstaller(nullptr)) return 0;
    LoadExtension();
    const GdiplusRun gdiplus;
    services.SendActionReport(3, true);
    RunMainWindow(services);
    return 0;
}

int RunStartUp(HINSTANCE instance, const wchar_t* commandLine) {
    SetExcepRunAutoSource(&ExcepRunAutoOfServices);
    SetErrorFileUploader(&UploadThroughServices);
    InstallCrashHandling();

    if (const HWND running = SystemCalls.findWindow(kMainWindowClass, nullptr)) {
        SetForegroundWindow(running);
        if (IsIconic(running)) ShowWindow(running, SW_RESTORE);
        return 0;
    }

    const core::ComApartment com;
    // The one libcurl owner of the process, made before any thread starts
    // and released only after the exit wait. Its init waits for the main
    // window's first paint (or the end of a run without one), then runs
    // beside the UI: nothing before the first paint needs a request done.
    const core::CurlGlobal curl(core::CurlGlobal::Start::kWhenReleased);
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    CWndShadow::Initialize(instance);

    InitEnvironment();
    OemConfig.LoadLanguageCode();
    InitAppDataFolder();
    // Before any thread that may write a line starts (the remote
    // configuration's), and before the first language look-up, which logs a
    // damaged file.
    SetLogFilePath(UserDataPath(L"run.dat").c_str());
    LoadLanguageCode();
    InitServerUrls();
    AppConfig.LoadSettings();
    OemConfig.Load();
    IOnlineServices& services = OnlineServices();
    services.LoadSavedSession();
    services.StartRemoteConfig();
    LoadProductNames();
    DuiLib::CPaintManagerUI::SetLogFile(GetLogFilePath());
    imaging::SetFailureLog(&LogCurrentException);
    WriteLogLine(L"start %s %s", GetFileVersionText().c_str(), OsName.c_str());

    services.InitStatReporterFields();
    if (AppConfig.sendAction != 0) (void)UploadLastDump();
    ChooseDpi();

    RunApp(instance, commandLine);
    core::ReleaseCurlInit();

    if (AppConfig.sendAction != 0) services.SendEventLog();
    EndOneShotThreadsAtExit();
    return 0;
}

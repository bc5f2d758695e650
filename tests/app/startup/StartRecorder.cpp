/*
 * Records the program's start-up as an ordered list of events, run in a sandbox. StartRun's
 * constructor gives the run its own program folder (with a copied en.dat) and its own roaming
 * folder, writes Config.ini, and swaps in RecordingServices and recording SystemCalls hooks. Tests
 * may replace further hooks before calling Run, which hands control to RunStartUp. Each hook and
 * service method calls Note, which appends the step's name, detail, thread id and a snapshot of
 * which globals are already set to the static events list. The destructor puts every swapped
 * global back, so only one StartRun should be alive at a time.
 */
#include "StartRecorder.h"

#include "app/CrashHandling.h"
#include "app/StartUp.h"
#include "core/base/Log.h"
#include "core/config/AppConfig.h"
#include "duilib/PaintManagerUI.h"
#include "services/ServerUrls.h"

#include <gtest/gtest.h>

namespace start_test {

namespace {

using testing_support::WriteFileBytes;

std::wstring BinFolder() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder = path;
    // No trailing backslash: callers append "\\language\\..." themselves.
    return folder.substr(0, folder.rfind(L'\\'));
}

bool CrashFilterInstalled() {
    // There is no getter for the top-level filter: setting null returns the current one, which is
    // put back at once so the check leaves the process as it found it.
    const LPTOP_LEVEL_EXCEPTION_FILTER current = SetUnhandledExceptionFilter(nullptr);
    SetUnhandledExceptionFilter(current);
    return current == &UnhandledExceptionFilterProc;
}

Filled WhatIsFilled() {
    Filled filled;
    filled.crashFilter = CrashFilterInstalled();
    WNDCLASSEXW shadow{};
    shadow.cbSize = sizeof(shadow);
    // Nonzero only once the start-up has registered this class in the test module.
    filled.shadowClass = GetClassInfoExW(GetModuleHandleW(nullptr), L"LuskoShadowWnd", &shadow) != 0;
    filled.serverUrls = !ServerUrls.RemoteConfigUrl.empty();
    // These comparisons need StartRun::current, so they read false when no run exists.
    filled.userData = StartRun::current && UserDataFolder == StartRun::current->userFolder();
    filled.settings = StartRun::current && AppConfig.userConfigPath == StartRun::current->userFolder() + L"\\Config.ini";
    filled.productName = !AppProductName.empty();
    const wchar_t* log = GetLogFilePath();
    filled.log = StartRun::current && log && std::wstring(log) == StartRun::current->userFolder() + L"\\run.dat";
    return filled;
}

HWND WINAPI RecordFindWindow(LPCWSTR className, LPCWSTR title) {
    Note(L"FindWindow", std::wstring(className ? className : L"") + (title ? L"|" + std::wstring(title) : L""));
    // A null window means no other instance was found and the start goes on; a window set by a
    // test is taken as an instance already running.
    return StartRun::runningWindow;
}

int WINAPI RecordMessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    Note(L"MessageBox", std::wstring(text ? text : L"") + L"|" + (caption ? caption : L"") + L"|" +
                            std::to_wstring(type) + (owner ? L"|owner" : L""));
    // IDOK makes the start see the box as acknowledged and carry on to its end.
    return IDOK;
}

HMODULE WINAPI RecordLoadLibrary(LPCWSTR path) {
    Note(L"LoadLibrary", path ? path : L"");
    // No library is ever mapped: the "MZ" file from PutExtension is only named, and the start sees
    // a failed load.
    return nullptr;
}

HINSTANCE WINAPI RecordShellExecute(HWND, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR folder, INT show) {
    Note(L"ShellExecute", std::wstring(verb ? verb : L"") + L"|" + (file ? file : L"") + L"|" +
                              (parameters ? parameters : L"") + L"|" + (folder ? folder : L"") + L"|" +
                              std::to_wstring(show));
    // ShellExecute reports success with any value above 32, so the start believes the launch
    // worked although nothing runs.
    return reinterpret_cast<HINSTANCE>(42);
}

Gdiplus::Status WINAPI RecordGdiplusStartup(ULONG_PTR* token, const Gdiplus::GdiplusStartupInput* input,
                                      Gdiplus::GdiplusStartupOutput* output) {
    // For the plain start this yields "1||0|0": version 1, no debug callback, neither suppress
    // flag set.
    Note(L"GdiplusStartup", std::to_wstring(input->GdiplusVersion) + L"|" +
                                (input->DebugEventCallback ? L"callback" : L"") + L"|" +
                                std::to_wstring(input->SuppressBackgroundThread) + L"|" +
                                std::to_wstring(input->SuppressExternalCodecs) + (output ? L"|output" : L""));
    // The real GDI+ is started so that the real main window can draw.
    return Gdiplus::GdiplusStartup(token, input, output);
}

void WINAPI RecordGdiplusShutdown(ULONG_PTR token) {
    Note(L"GdiplusShutdown");
    Gdiplus::GdiplusShutdown(token);
}

// Makes the real main window, then asks it to close: the message loop ends
// as soon as the start-up has run it.
HWND RecordCreateWindow(DuiLib::CWindowWnd& window, HWND parent, LPCWSTR title, DWORD style, DWORD exStyle, int x, int y,
                  int width, int height) {
    Note(L"CreateWindow", std::wstring(title ? title : L"") + L"|" + std::to_wstring(style) + L"|" +
                              std::to_wstring(exStyle) + L"|" + std::to_wstring(x) + L"," + std::to_wstring(y) +
                              L"," + std::to_wstring(width) + L"," + std::to_wstring(height) +
                              (parent ? L"|parent" : L""));
    const HWND wnd = CreateUiWindow(window, parent, title, style, exStyle, x, y, width, height);
    StartRun::mainWindow = wnd;
    // Queued before the start-up enters its message loop, so the loop handles the close at once
    // and Run returns; without it the test would hang.
    if (wnd) PostMessageW(wnd, WM_CLOSE, 0, 0);
    return wnd;
}

}  // namespace

void Note(const std::wstring& name, const std::wstring& detail) {
    // The snapshot is taken at call time, so each event shows what the steps before it had filled.
    StartRun::events.push_back({name, WhatIsFilled(), detail, GetCurrentThreadId()});
}

void RecordingServices::LoadSavedSession() { Note(L"D"); }
void RecordingServices::StartRemoteConfig() { Note(L"E"); }
void RecordingServices::InitStatReporterFields() { Note(L"F"); }
void RecordingServices::SendEventLog() { Note(L"H"); }

void RecordingServices::SendActionReport(int typeId, bool async) {
    // Type 2 is the uninstall report "I" and type 3 the start report "K"; any other type is
    // recorded by number.
    Note(typeId == 2 ? L"I" : typeId == 3 ? L"K" : L"report " + std::to_wstring(typeId), async ? L"async" : L"");
}

bool RecordingServices::StartErrorFileUpload(const std::wstring& path, bool async) {
    Note(L"G", path + (async ? L"|async" : L""));
    // Nothing is uploaded; true tells the start the upload began.
    return true;
}

bool RecordingServices::HasPendingInstaller() {
    Note(L"J?");
    return pendingInstaller;
}

bool RecordingServices::AskRunInstaller(HWND owner) {
    Note(L"J", owner ? L"owner" : L"");
    return installerStarted;
}

bool RecordingServices::IsUpdateChecking() {
    Note(L"L?");
    return updateChecking;
}

void RecordingServices::StartDailyCheck(HWND mainWindow) {
    // Detail "main window" only when the handle is the one RecordCreateWindow made.
    Note(L"L", mainWindow && mainWindow == StartRun::mainWindow ? L"main window" : L"");
}

// The whole hook table is copied before any entry is replaced, so the destructor can restore it in
// one assignment.
StartRun::StartRun() : savedCalls_(SystemCalls) {
    events.clear();
    runningWindow = nullptr;
    mainWindow = nullptr;
    current = this;
    // The program folder is fixed once per process; the run gets its own.
    InitEnvironment();
    lstrcpynW(savedAppFolder_, AppFolder, MAX_PATH);
    // The run's own folder is used because the program folder is otherwise set once per process.
    lstrcpynW(AppFolder, program_.path().c_str(), MAX_PATH);
    // Gives the start a language file to load; the skin archive comes from the test module's
    // resources instead.
    EXPECT_TRUE(CreateDirectoryW(program_.file(L"language").c_str(), nullptr));
    EXPECT_TRUE(CopyFileW((BinFolder() + L"\\language\\en.dat").c_str(), program_.file(L"language\\en.dat").c_str(),
                          FALSE));

    // The roaming folder, as the shell reads it, in the sandbox.
    const std::wstring roaming = userData_.path();
    EXPECT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders",
                              L"AppData", REG_SZ, roaming.c_str(),
                              static_cast<DWORD>((roaming.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
    EXPECT_TRUE(CreateDirectoryW(userFolder().c_str(), nullptr));
    // Each run starts with SendAction 1 and LCID 1033; tests can call SetSendAction again before
    // Run.
    SetSendAction(1);

    savedServices_ = SetOnlineServices(&services);
    SystemCalls.findWindow = &RecordFindWindow;
    SystemCalls.messageBox = &RecordMessageBox;
    SystemCalls.loadLibrary = &RecordLoadLibrary;
    SystemCalls.shellExecute = &RecordShellExecute;
    SystemCalls.gdiplusStartup = &RecordGdiplusStartup;
    SystemCalls.gdiplusShutdown = &RecordGdiplusShutdown;
    SystemCalls.createWindow = &RecordCreateWindow;
    savedTerminate_ = std::get_terminate();
    // Read by the same set-null-and-restore trick as CrashFilterInstalled.
    savedFilter_ = SetUnhandledExceptionFilter(nullptr);
    SetUnhandledExceptionFilter(savedFilter_);
}

StartRun::~StartRun() {
    // Undoes the constructor: hooks, services and crash plumbing first, then log path, DPI and the
    // program folder.
    SystemCalls = savedCalls_;
    SetOnlineServices(savedServices_);
    SetExcepRunAutoSource(nullptr);
    SetErrorFileUploader(nullptr);
    SetUnhandledExceptionFilter(savedFilter_);
    std::set_terminate(savedTerminate_);
    (void)DuiLib::CPaintManagerUI::SetTerminateHandler(savedTerminate_);
    SetLogFilePath(L"");
    DuiLib::CPaintManagerUI::SetAllDPI(96);
    lstrcpynW(AppFolder, savedAppFolder_, MAX_PATH);
    current = nullptr;
}

void StartRun::SetSendAction(int value) {
    const std::wstring path = userFolder() + L"\\Config.ini";
    EXPECT_TRUE(WritePrivateProfileStringW(L"Setting", L"SendAction", std::to_wstring(value).c_str(), path.c_str()));
    EXPECT_TRUE(WritePrivateProfileStringW(L"Setting", L"LCID", L"1033", path.c_str()));
}

void StartRun::PutDump() { EXPECT_TRUE(WriteFileBytes(program_.file(L"Error.tmp"), std::string(4000, 'd'))); }

void StartRun::PutExtension() { EXPECT_TRUE(WriteFileBytes(userFolder() + L"\\ext.dll", "MZ")); }

int StartRun::Run(const std::wstring& arguments) {
    // The test executable's own module is passed, so resources such as the skin archive are read
    // from it.
    return RunStartUp(GetModuleHandleW(nullptr), arguments.c_str());
}

std::vector<std::wstring> StartRun::Names() const {
    std::vector<std::wstring> names;
    for (const Event& event : events) names.push_back(event.name);
    return names;
}

const Event* StartRun::Find(const std::wstring& name) const {
    // The first match wins: for a name recorded twice, such as FindWindow, the earlier event is
    // returned.
    for (const Event& event : events)
        if (event.name == name) return &event;
    return nullptr;
}

}  // namespace start_test

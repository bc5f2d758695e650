// The program's entry: the globals the main window reads, in the order each
// step needs the one before (language code before the language files, the
// user data folder before the log and the settings, the settings before
// the windows, the skin archive before the first window), then the main
// window and the UI library's message loop until the window is closed.
#include "app/mainframe/MainFrame.h"
#include "app/online/WebBrowserDlg.h"
#include "app/ui/WebPages.h"
#include "core/AppConfig.h"
#include "core/AppContext.h"
#include "core/CurlGlobal.h"
#include "core/GdiplusHandles.h"
#include "core/Handles.h"
#include "core/LangFile.h"
#include "core/Log.h"
#include "core/OemConfig.h"
#include "duilib/PaintManagerUI.h"
#include "services/ServerUrls.h"

#include <windows.h>

#include <new>

namespace {

// WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX; the
// skin draws the frame.
constexpr DWORD kMainWindowStyle = 0x10CB0000;
constexpr int kProgramIcon = 205;

int RunApp(HINSTANCE instance) {
    if (!OemConfig.LoadSkinResource()) {
        MessageBoxW(nullptr, GetLangString(L"SkinLost", L"UI").c_str(), L"Error", MB_ICONINFORMATION);
        return 0;
    }
    DuiLib::CPaintManagerUI::SetInstance(instance);
    DuiLib::CPaintManagerUI::SetSkinPath(AppPath(L"skin\\"));
    if (!DuiLib::CPaintManagerUI::SetResourceZip(OemConfig.skinData, OemConfig.skinSize)) {
        WriteLogLine(L"skin archive damaged");
        MessageBoxW(nullptr, GetLangString(L"SkinLost", L"UI").c_str(), L"Error", MB_ICONINFORMATION);
        return 0;
    }
    core::GdiplusSession gdiplus;
    SetBrowserDialogOpener(&OpenBrowserDialog);
    {
        // Closing the window deletes the object, which posts WM_QUIT.
        auto* frame = new (std::nothrow) CMainFrame;
        if (frame) {
            if (frame->Create(nullptr, GetLangString(L"ProductName", L"UI").c_str(), kMainWindowStyle, 0, 0, 0, 800,
                              600)) {
                frame->CenterWindow();
                frame->SetIcon(kProgramIcon);
                DuiLib::CPaintManagerUI::MessageLoop();
            } else {
                // A window that was made and failed deleted its object; the
                // process ends here either way.
                WriteLogLine(L"the main window could not be created");
            }
        }
    }
    DuiLib::CPaintManagerUI::Shutdown();
    return 0;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    core::ComApartment com;
    core::CurlGlobal curl;
    InitEnvironment();
    OemConfig.LoadLanguageCode();
    InitAppDataFolder();
    LoadLanguageCode();
    InitServerUrls();
    AppConfig.LoadSettings();
    OemConfig.Load();
    SetLogFilePath(UserDataPath(L"run.dat").c_str());
    DuiLib::CPaintManagerUI::SetLogFile(GetLogFilePath());
    WriteLogLine(L"start %s %s", GetFileVersionText().c_str(), OsName.c_str());
    return RunApp(instance);
}

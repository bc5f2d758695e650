#include "app/ui/MessageBoxes.h"
#include "core/AppContext.h"
#include "core/CurlGlobal.h"
#include "core/Handles.h"
#include "core/Log.h"
#include "core/OemConfig.h"
#include "duilib/PaintManagerUI.h"

#include <windows.h>

#include <string>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    core::ComApartment com;
    core::CurlGlobal curl;
    InitEnvironment();
    InitAppDataFolder();
    LoadLanguageCode();
    SetLogFilePath(UserDataPath(L"run.dat").c_str());
    DuiLib::CPaintManagerUI::SetLogFile(GetLogFilePath());
    WriteLogLine(L"start %s %s", GetFileVersionText().c_str(), OsName.c_str());

    DuiLib::CPaintManagerUI::SetInstance(instance);
    DuiLib::CPaintManagerUI::SetSkinPath(AppPath(L"skin\\"));
    const bool skinned = OemConfig.LoadSkinResource() &&
                         DuiLib::CPaintManagerUI::SetResourceZip(OemConfig.skinData, OemConfig.skinSize);

    std::wstring summary = L"Program folder: " + std::wstring(AppFolder) + L"\nUser data folder: " +
                           UserDataFolder + L"\nSystem: " + OsName + L"\nVersion: " + GetFileVersionText();
    if (!skinned) {
        WriteLogLine(L"skin archive missing or damaged");
        summary += L"\nThe skin could not be loaded.";
    }
    if (skinned) ShowMessageDlg(nullptr, summary, L"Snipvera", MB_ICONINFORMATION, false);
    else MessageBoxW(nullptr, summary.c_str(), L"Snipvera", MB_OK | MB_ICONINFORMATION);
    DuiLib::CPaintManagerUI::Shutdown();
    return 0;
}

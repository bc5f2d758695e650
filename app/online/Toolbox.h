// CToolbox: the toolbox popup of the main window. It lists other tools and
// lets the user open a web tool, start an installed tool, or download and
// run a tool's installer. Its whole look and its rows come from the archive
// toolbox.dat (services/ToolboxContent.h), read when it is first shown; the
// archive is made current only while the window's tree is built (the
// window then keeps it for its images), so the program's windows never see
// it.
//
// Attribute texts: the list's and each row's user data, "key=value" pieces
// separated by ";". The list names the four button labels ("open", "get",
// "learn", "installing"); a row names "url" (a web tool), or "regedit" (its
// key HKLM Software\<regedit>, value "Path" = the install folder), "exe"
// (the program file there), "installer" (under the tool site's /download/)
// and "setupcommond" (the installer's parameters).
//
// Installers run on threads of their own, one per row; the content update
// runs on another. They share a small context with the window (the window
// to post to, the stop event, their downloaders), so that closing the
// window can stop them and freeing the toolbox never leaves them with a
// freed object. Installers are saved in "tools" under the user data folder.
#pragma once

#include "app/OnlineServices.h"
#include "app/ui/GuardedPopup.h"
#include "core/Handles.h"

#include <map>
#include <memory>
#include <string>

// The value of `key` in an attribute text; empty when absent.
std::wstring GetDelimitedValue(const std::wstring& text, const std::wstring& key);

// The file name an installer is saved under: the last path component of
// `installer`; empty (refused) for an empty name, one ending in a dot or a
// blank (".", ".." among them), one with ":" or wildcards, and a device name
// (CON, PRN, AUX, NUL, COM0-9, LPT0-9, with or without an extension, in any
// case).
std::wstring InstallerFileName(const std::wstring& installer);

// A tool's program: a bare file name (no separator, no ".."); empty otherwise.
bool IsBareFileName(const std::wstring& name);

class CToolbox final : public CGuardedPopup, public IToolbox {
public:
    CToolbox();
    ~CToolbox() override;

    void CheckDaily(const std::wstring& productKey, HWND window, UINT message) override;
    void ShowAt(POINT screenPoint) override;

    const wchar_t* GetWindowClassName() const noexcept override { return L"OVXToolbox"; }

    DuiLib::CPaintManagerUI& GetPaintManager() noexcept { return paintManager; }
    DuiLib::CControlUI* ListControl() const noexcept { return listControl; }
    // Waits for the content update thread, at most `milliseconds`.
    bool WaitForContentUpdate(DWORD milliseconds);

    struct Shared;  // what the threads share with the window

private:
    LRESULT RouteMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void OnNotify(DuiLib::TNotifyUI& msg) override;
    LRESULT OnCreate();
    void OnDestroy();
    void OnRowMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    void CreatePopup(POINT at);
    void PlaceBesideOwner();
    void SetRoundRegion();
    void UpdateButtonStates();
    void OnToolButton(DuiLib::CControlUI* button);
    void StartInstall(const std::wstring& address, const std::wstring& parameters, int index);
    void Hide();
    DuiLib::CControlUI* Row(int index) const;
    DuiLib::CControlUI* RowPart(DuiLib::CControlUI* row, const wchar_t* name);
    static std::wstring IsToolInstalled(const std::wstring& attributes);

    void StopThreads();

    std::wstring labelOpen, labelGet, labelLearn, labelInstalling;
    std::string skinData;  // the archive's bytes; outlives the window's tree
    DuiLib::CPaintManagerUI paintManager;
    DuiLib::CControlUI* listControl = nullptr;  // owned by the paint manager
    int anchorX = 0, anchorY = 0;
    HWND ownerWindow = nullptr;     // the main window (from CheckDaily)
    HWND topOwnerWindow = nullptr;
    core::UniqueHandle updateThread;
    std::shared_ptr<Shared> shared_;
    std::map<int, core::UniqueHandle> installThreads;
};

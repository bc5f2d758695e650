// The update engine: one process-wide object, `g_Update`. It knows the
// program's own version, looks for a newer release once a day and on the
// user's request, keeps the patch library and the switch file cd.dat
// current, and sends the one-time installation report. A newer release is
// announced to the main window with WM_UPDATE_READY; the update dialog and
// the main window (app/) do the rest.
//
// The checks run on a thread of their own, one at a time, registered with
// the one-shot thread tracker. What they need of the program above
// (message boxes, the statistics report) comes through UpdateHooks, which the
// program sets before the first check. A box of the user's check is shown on
// the UI thread: the check posts its language key to a message-only window
// that the starter made there.
//
// Files (user data folder): "cd.dat" (the switch file, an INI file),
// "patch.dll" (downloaded, never loaded), "SnipveraSetup.exe" (the installer
// of the update dialog). Registry, HKCU Software\Snipvera: "UpdateDay",
// "partner", "SendInstallMessage", "DownloadedUpdateVersion", "patch".
#pragma once

#include "core/Handles.h"

#include <windows.h>

#include <cstdint>
#include <exception>
#include <mutex>
#include <string>

// What the update engine asks of the program; unset entries do nothing.
struct UpdateHooks {
    // LangMessageBox: text of the key in section "Message", over owner.
    int (*messageBox)(const wchar_t* key, HWND owner, uint32_t type) = nullptr;
    // The action report of the statistics (typeId, async).
    void (*sendActionReport)(int typeId, bool async) = nullptr;
    // True, with the fault's code and address, when `error` is the program's
    // hardware-fault exception.
    bool (*describeHardwareFault)(const std::exception_ptr& error, uint32_t& code, uintptr_t& address) = nullptr;
};

void SetUpdateHooks(const UpdateHooks& hooks);
const UpdateHooks& GetUpdateHooks();

// WM_UPDATE_READY of app/AppMessages.h: a newer release was found.
inline constexpr UINT kUpdateReadyMessage = WM_USER + 8;

class CUpdate {
public:
    // Loads LiveUpdate.dll from the executable's folder.
    CUpdate();
    // Loads LiveUpdate.dll from `programFolder`.
    explicit CUpdate(const std::wstring& programFolder);
    CUpdate(const CUpdate&) = delete;
    CUpdate& operator=(const CUpdate&) = delete;
    // Frees the library; a check still running is not waited for here (the
    // start-up's exit wait does that).
    virtual ~CUpdate();

    // "major.minor.build.revision" of the running program, read once; any
    // thread.
    const std::wstring& GetVersion();

    // LiveUpdate.dll's "UpdateEx"; -1 when the library or the export is
    // missing.
    int GetUpdateEx(int a, int b, int c, int d, int e, int f);

    // UI thread. Starts the daily check unless "UpdateDay" is today's day of
    // month; writes "UpdateDay" first.
    void StartDailyCheck(HWND owner);
    // UI thread. Starts the user's check (boxes "NoVersion", "NotUpdate",
    // or WM_UPDATE_READY). The caller has looked at IsChecking and at the
    // pending installer first.
    void StartUserCheck(HWND owner, HICON icon);
    // A check thread runs; an ended one is reaped.
    bool IsChecking();
    // Waits for the running check, at most `milliseconds`; true when none runs.
    bool WaitForCheck(DWORD milliseconds);

    // The two checks, each on the calling thread.
    void CheckNow();
    void DailyCheck();
    // Downloads the switch file to cd.dat (replaced only by a whole file of
    // at most kMaxSwitchFileBytes).
    virtual void DownloadCdConfig();
    static constexpr unsigned long kMaxSwitchFileBytes = 1 << 20;

    // Result of the last check that found a newer release.
    std::wstring NewVersion() const;
    std::wstring ReleaseNotes() const;

private:
    static unsigned __stdcall ThreadProc(void* self);
    void StartThread(HWND owner, bool daily);
    void MakeNoticeWindow();
    void ShowNotice(const wchar_t* key);
    static LRESULT CALLBACK NoticeProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);
    void SetFound(const std::wstring& version, const std::wstring& notes);
    void ClearFound();

    std::once_flag versionOnce;
    std::wstring cachedVersion;
    core::UniqueModule updaterModule;
    core::UniqueHandle checkThread;
    bool isDailyCheck = false;
    HWND ownerWindow = nullptr;
    HICON trayIcon = nullptr;
    HWND noticeWindow = nullptr;  // message-only, made on the UI thread
    mutable std::mutex foundLock;
    std::wstring releaseNotes;
    std::wstring newVersion;
};

extern CUpdate g_Update;

// Tagged value of a version document: key, one separator character, "<#",
// the value, "#>"; the first occurrence of the key counts. Empty when absent.
std::wstring ReadTaggedValue(const std::wstring& text, const std::wstring& key);
// The version of a "version=..." document after every LF and then every TAB
// is removed (a CR stays); empty when the text does not begin so.
std::wstring ReadVersionDocument(std::wstring text);
// Removes every LF, then every TAB.
std::wstring StripLineFeedsAndTabs(std::wstring text);

// Address of the version document of the user's check: oem.ini "NewVersion"
// when it begins with "http", else the update host's.
std::wstring GetUpdateInfoUrl();
// The installer downloaded by an earlier run: [main] "HasNewInstaller" of
// the user Config.ini and "SnipveraSetup.exe" in the user data folder.
bool HasPendingInstaller();
bool SetupFileExists();
std::wstring SetupFilePath();
// The install partner: "partner", else derived from HKLM "InstallerName".
std::wstring GetInstallPartner();
std::wstring GetSessionMachineCode();

bool GetSendInstallMessage();
void ClearSendInstallMessage();
std::wstring GetDownloadedUpdateVersion();
void SetDownloadedUpdateVersion(const std::wstring& version);
void ClearDownloadedUpdateVersion();
std::wstring GetPatchVersion();
void SetUpdateDayToday();
void SetHasNewInstaller();

// The toolbox archive's version and day of its last download ("ToolboxVersion",
// "ToolboxDay"; absent: empty and 0).
std::wstring GetToolboxVersion();
void SetToolboxVersion(const std::wstring& version);
int GetToolboxDay();
void SetToolboxDayToday();
int TodayDayOfMonth();

// cd.dat [Config] switches. A missing file or key gives 0 for the restart
// after a crash (so no crash restarts the program unless the service asks),
// 1 for the other two.
int GetExcepRunAuto();
int GetOpenBatchSwitch();
int GetToolboxSwitch();

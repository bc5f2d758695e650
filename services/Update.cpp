/*
 * Update engine of the process: registry and cd.dat helpers, version-document parsing, and
 * CUpdate. StartDailyCheck or StartUserCheck reach StartThread, which makes the notice window on
 * the calling UI thread and then starts ThreadProc on a worker. The worker runs DailyCheck or
 * CheckNow. A newer release is stored under foundLock and posted as kUpdateReadyMessage to
 * ownerWindow. The user's check posts its box key to the notice window, whose NoticeProc shows it
 * through the messageBox hook on the UI thread.
 */
#include "services/Update.h"

#include "core/AppConfig.h"
#include "core/AppContext.h"
#include "core/HttpDownloader.h"
#include "core/HttpText.h"
#include "core/LangFile.h"
#include "core/Log.h"
#include "core/OemConfig.h"
#include "core/OneShotThreads.h"
#include "core/RegistryText.h"
#include "core/Utilities.h"
#include "services/ServerUrls.h"
#include "services/UserSession.h"

#include <process.h>
#include <shlwapi.h>

#include <ctime>
#include <exception>

CUpdate g_Update;

namespace {

// Every registry helper below reads and writes values under this HKCU key only; HKLM is read only
// by ReadText for "InstallerName".
constexpr wchar_t kRegistryKey[] = L"Software\\Snipvera";
constexpr wchar_t kSetupFile[] = L"SnipveraSetup.exe";
constexpr size_t kRegistryTextMax = 260;
// The notice window's message: wParam indexes kNoticeKeys.
constexpr UINT kNoticeMessage = WM_APP + 1;
// ShowNotice compares pointers, so callers must pass these exact array entries; the index becomes
// the posted wParam.
constexpr const wchar_t* kNoticeKeys[] = {L"NoVersion", L"NotUpdate"};
constexpr uint32_t kInformationBox = 64;

UpdateHooks g_hooks;

// Any failure, including a missing value or one that is not a DWORD, gives `fallback`.
DWORD ReadDword(const wchar_t* name, DWORD fallback) {
    DWORD value = 0;
    DWORD size = sizeof(value);
    if (RegGetValueW(HKEY_CURRENT_USER, kRegistryKey, name, RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS)
        return fallback;
    return value;
}

// The write's result is ignored; callers cannot tell whether it stuck.
void WriteDword(const wchar_t* name, DWORD value) {
    (void)RegSetKeyValueW(HKEY_CURRENT_USER, kRegistryKey, name, REG_DWORD, &value, sizeof(value));
}

// The REG_SZ as written; empty when absent.
std::wstring ReadText(HKEY root, const wchar_t* name) {
    std::wstring text;
    return ReadRegistryText(root, kRegistryKey, name, text) ? text : std::wstring();
}

// Stored without its terminating zero, as other readers of these values expect.
void WriteText(const wchar_t* name, const std::wstring& value) {
    // Cuts to kRegistryTextMax characters: a 300-character value is stored as its first 260.
    const std::wstring stored = value.substr(0, kRegistryTextMax);
    (void)RegSetKeyValueW(HKEY_CURRENT_USER, kRegistryKey, name, REG_SZ, stored.data(),
                          static_cast<DWORD>(stored.size() * sizeof(wchar_t)));
}

bool ValueExists(const wchar_t* name) {
    // No type filter and no data buffer: only presence is tested, so an empty value of any type
    // counts as existing.
    return RegGetValueW(HKEY_CURRENT_USER, kRegistryKey, name, RRF_RT_ANY, nullptr, nullptr, nullptr) ==
           ERROR_SUCCESS;
}

void DeleteValue(const wchar_t* name) { (void)RegDeleteKeyValueW(HKEY_CURRENT_USER, kRegistryKey, name); }

int CdSwitch(const wchar_t* key, int fallback) {
    // Reads section [Config] of cd.dat; a missing file or key gives `fallback`.
    return static_cast<int>(
        GetPrivateProfileIntW(L"Config", key, fallback, UserDataPath(L"cd.dat").c_str()));
}

// A silent download (no owner, no callback) of at most maxBytes, always
// creating the file.
bool DownloadQuietly(const std::wstring& url, const std::wstring& path, DWORD maxBytes) {
    // A fresh downloader for each call, so no other thread holds it to abort the transfer.
    HttpDownloader downloader;
    downloader.maxBytes = maxBytes;
    return downloader.DownloadFile(url.c_str(), path.c_str(), CREATE_ALWAYS) == S_OK;
}

std::wstring ExecutableFolder() {
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    // A length equal to MAX_PATH means the path was truncated, and it is refused as empty.
    if (length == 0 || length >= MAX_PATH) return {};
    PathRemoveFileSpecW(path);
    return path;
}

std::wstring ReleaseNotesKey() { return GetLangString(L"Information", L"UI"); }

}  // namespace

int TodayDayOfMonth() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    // Day of month in local time, 1 to 31; "UpdateDay" and "ToolboxDay" store only this number.
    return now.wDay;
}

void SetUpdateHooks(const UpdateHooks& hooks) { g_hooks = hooks; }

const UpdateHooks& GetUpdateHooks() { return g_hooks; }

// --- tagged values and documents -----------------------------------------------------

std::wstring ReadTaggedValue(const std::wstring& text, const std::wstring& key) {
    if (key.empty()) return {};
    // The key is matched anywhere in the text, including inside a longer word. Only this first
    // match is tried, even if a later one has the tag.
    const size_t found = text.find(key);
    if (found == std::wstring::npos) return {};
    // Skips the key and one separator character of any kind. For "version=<#1.2.3#>", open is 8,
    // start is 10 and end is 15, giving "1.2.3".
    const size_t open = found + key.size() + 1;
    // The size test guards compare when the key sits at or near the end of the text.
    if (open + 2 > text.size() || text.compare(open, 2, L"<#") != 0) return {};
    const size_t start = open + 2;
    const size_t end = text.find(L"#>", start);
    if (end == std::wstring::npos) return {};
    return text.substr(start, end - start);
}

std::wstring StripLineFeedsAndTabs(std::wstring text) {
    std::erase(text, L'\n');
    std::erase(text, L'\t');
    return text;
}

std::wstring ReadVersionDocument(std::wstring text) {
    text = StripLineFeedsAndTabs(std::move(text));
    constexpr std::wstring_view prefix = L"version=";
    // "version=2.1\n\t" gives "2.1", while "version=2.1\r\n" gives "2.1\r". Leading spaces make
    // the prefix test fail.
    if (!text.starts_with(prefix)) return {};
    return text.substr(prefix.size());
}

// --- accessors -------------------------------------------------------------------------

std::wstring GetUpdateInfoUrl() {
    const std::wstring& oem = OemConfig.newVersion;
    // The case-sensitive prefix test lets a value beginning "https" through, but not one beginning
    // "HTTP".
    if (oem.size() >= 4 && oem.compare(0, 4, L"http") == 0) return oem;
    return ServerUrls.NewVersionUrl;
}

std::wstring SetupFilePath() { return UserDataPath(kSetupFile); }

bool SetupFileExists() { return PathFileExistsW(SetupFilePath().c_str()) != FALSE; }

bool HasPendingInstaller() {
    const UINT flag = GetPrivateProfileIntW(L"main", L"HasNewInstaller", 0, AppConfig.userConfigPath.c_str());
    // Both the flag and the file must be present; either alone means no pending installer.
    return flag != 0 && SetupFileExists();
}

std::wstring GetInstallPartner() {
    const std::wstring stored = ReadText(HKEY_CURRENT_USER, L"partner");
    // Once saved, "partner" is returned as is and HKLM is not read again.
    if (!stored.empty()) return stored;
    std::wstring installer = ReadText(HKEY_LOCAL_MACHINE, L"InstallerName");
    if (installer.empty()) return {};
    const size_t slash = installer.find_last_of(L"\\/");
    // For an "InstallerName" of "C:\dl\Setup_abc.exe", the folder goes first ("Setup_abc.exe"),
    // then the last extension ("Setup_abc").
    if (slash != std::wstring::npos) installer.erase(0, slash + 1);
    const size_t dot = installer.rfind(L'.');
    if (dot != std::wstring::npos) installer.erase(dot);
    const size_t underscore = installer.find(L'_');
    // Everything after the first underscore is kept, so "a_b_c" gives "b_c". No underscore, or one
    // at the end, gives empty and saves nothing.
    if (underscore == std::wstring::npos || underscore + 1 >= installer.size()) return {};
    const std::wstring partner = installer.substr(underscore + 1);
    WriteText(L"partner", partner);
    return partner;
}

std::wstring GetSessionMachineCode() { return CopyUserSession().machineCode; }

bool GetSendInstallMessage() { return ValueExists(L"SendInstallMessage"); }

void ClearSendInstallMessage() { DeleteValue(L"SendInstallMessage"); }

std::wstring GetDownloadedUpdateVersion() { return ReadText(HKEY_CURRENT_USER, L"DownloadedUpdateVersion"); }

void SetDownloadedUpdateVersion(const std::wstring& version) {
    // An empty version is ignored; ClearDownloadedUpdateVersion is the only way to remove the
    // value.
    if (!version.empty()) WriteText(L"DownloadedUpdateVersion", version);
}

void ClearDownloadedUpdateVersion() { DeleteValue(L"DownloadedUpdateVersion"); }

std::wstring GetPatchVersion() { return ReadText(HKEY_CURRENT_USER, L"patch"); }

void SetUpdateDayToday() { WriteDword(L"UpdateDay", static_cast<DWORD>(TodayDayOfMonth())); }

void SetHasNewInstaller() { (void)AppConfig.WriteIntSetting(L"main", L"HasNewInstaller", 1); }

std::wstring GetToolboxVersion() { return ReadText(HKEY_CURRENT_USER, L"ToolboxVersion"); }

void SetToolboxVersion(const std::wstring& version) { WriteText(L"ToolboxVersion", version); }

int GetToolboxDay() { return static_cast<int>(ReadDword(L"ToolboxDay", 0)); }

void SetToolboxDayToday() { WriteDword(L"ToolboxDay", static_cast<DWORD>(TodayDayOfMonth())); }

int GetExcepRunAuto() { return CdSwitch(L"ExcepRunAuto", 0); }

int GetOpenBatchSwitch() { return CdSwitch(L"OpenBatch", 1); }

int GetToolboxSwitch() { return CdSwitch(L"Toolbox", 1); }

// --- the engine ----------------------------------------------------------------------------

CUpdate::CUpdate() : CUpdate(ExecutableFolder()) {}

CUpdate::CUpdate(const std::wstring& programFolder) {
    // On failure updaterModule stays empty and GetUpdateEx returns -1.
    updaterModule.reset(LoadLibraryW(JoinPath(programFolder, L"LiveUpdate.dll").c_str()));
    if (!updaterModule) DebugTrace(L"[update] Load liveupdate.dll failure.\n");
}

CUpdate::~CUpdate() {
    // The notice window exists only if StartThread ran and its class registered.
    if (noticeWindow) DestroyWindow(noticeWindow);
}

const std::wstring& CUpdate::GetVersion() {
    // call_once lets the UI thread and a check thread ask at once; both get the same cached
    // string, valid for the object's lifetime.
    std::call_once(versionOnce, [this] { cachedVersion = GetFileVersionText(); });
    return cachedVersion;
}

int CUpdate::GetUpdateEx(int a, int b, int c, int d, int e, int f) {
    if (!updaterModule) return -1;
    using UpdateEx = int(WINAPI*)(int, int, int, int, int, int);
    const auto entry = reinterpret_cast<UpdateEx>(
        reinterpret_cast<void*>(GetProcAddress(updaterModule.get(), "UpdateEx")));
    return entry ? entry(a, b, c, d, e, f) : -1;
}

void CUpdate::StartDailyCheck(HWND owner) {
    const DWORD stored = ReadDword(L"UpdateDay", 0);
    ownerWindow = owner;
    const int today = TodayDayOfMonth();
    if (stored == static_cast<DWORD>(today)) return;
    // Written before the thread starts, so the day counts as checked even when the check cannot
    // start because another one runs, or when it fails.
    WriteDword(L"UpdateDay", static_cast<DWORD>(today));
    StartThread(owner, true);
}

void CUpdate::StartUserCheck(HWND owner, HICON icon) {
    trayIcon = icon;
    StartThread(owner, false);
}

void CUpdate::StartThread(HWND owner, bool daily) {
    // One check at a time: a start while one runs is dropped, along with its owner and its daily
    // flag.
    if (IsChecking()) return;
    ownerWindow = owner;
    isDailyCheck = daily;
    // Made here, on the caller's UI thread, so the worker's posted notices are handled on that
    // thread.
    MakeNoticeWindow();
    // _beginthreadex gives 0 on failure, which leaves checkThread empty and IsChecking false.
    checkThread.reset(reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &CUpdate::ThreadProc, this, 0, nullptr)));
    if (checkThread) core::TrackOneShotThread(checkThread.get());
}

bool CUpdate::IsChecking() {
    if (!checkThread) return false;
    // A zero-timeout poll; an ended thread's handle is closed so that the next start is allowed.
    if (WaitForSingleObject(checkThread.get(), 0) == WAIT_TIMEOUT) return true;
    checkThread.reset();
    return false;
}

bool CUpdate::WaitForCheck(DWORD milliseconds) {
    // With no thread this returns true at once; after a finished wait, IsChecking reaps the
    // handle.
    if (checkThread && WaitForSingleObject(checkThread.get(), milliseconds) == WAIT_TIMEOUT) return false;
    return !IsChecking();
}

unsigned __stdcall CUpdate::ThreadProc(void* self) {
    auto* update = static_cast<CUpdate*>(self);
    if (!update) return 0;
    // No exception leaves the thread routine; it is logged and the thread ends normally.
    try {
        if (update->isDailyCheck) update->DailyCheck();
        else update->CheckNow();
    } catch (...) {
        LogCurrentException(L"CUpdate::ThreadProc");
    }
    return 0;
}

std::wstring CUpdate::NewVersion() const {
    // Copies are taken under the lock, because the check thread may be writing while the UI thread
    // reads.
    std::lock_guard guard(foundLock);
    return newVersion;
}

std::wstring CUpdate::ReleaseNotes() const {
    std::lock_guard guard(foundLock);
    return releaseNotes;
}

void CUpdate::SetFound(const std::wstring& version, const std::wstring& notes) {
    // Version and notes change together under one lock, so readers never see one from an older
    // check.
    std::lock_guard guard(foundLock);
    newVersion = version;
    releaseNotes = notes;
}

// Called before each check's result, so a check that finds nothing leaves no stale release behind.
void CUpdate::ClearFound() { SetFound({}, {}); }

void CUpdate::DownloadCdConfig() {
    (void)DownloadQuietly(ServerUrls.CdCabUrl, UserDataPath(L"cd.dat"), kMaxSwitchFileBytes);
}

void CUpdate::CheckNow() {
    try {
        (void)GetInstallPartner();
        const std::wstring text = StripLineFeedsAndTabs(HttpGetText(GetUpdateInfoUrl(), true, false));
        // The switch file is refreshed before the outcome is known, whatever the version document
        // held.
        DownloadCdConfig();
        ClearFound();
        const std::wstring version = ReadTaggedValue(text, L"version");
        // An empty or absent version gives "NoVersion", the same or an older one gives
        // "NotUpdate", and a newer one is stored and announced.
        if (version.empty()) {
            ShowNotice(kNoticeKeys[0]);
        } else if (CompareVersions(version, GetVersion()) <= 0) {
            ShowNotice(kNoticeKeys[1]);
        } else {
            SetFound(version, ReadTaggedValue(text, ReleaseNotesKey()));
            // The owner reads the result through NewVersion and ReleaseNotes.
            PostMessageW(ownerWindow, kUpdateReadyMessage, 0, 0);
        }
    } catch (...) {
        LogCurrentException(L"CUpdate::CheckNow");
        DebugTrace(L"Type=%d File=%s Line=%d", 5, L"update", 460);
    }
}

void CUpdate::DailyCheck() {
    try {
        const std::wstring partner = GetInstallPartner();
        const std::wstring oemPartner(OemConfig.partnerId);
        // A set OEM partner id overrides the stored or HKLM-derived one whenever they differ.
        if (!oemPartner.empty() && oemPartner != partner) WriteText(L"partner", oemPartner);

        if (GetSendInstallMessage()) {
            // The flag is cleared even when no report hook is set, so the report is attempted at
            // most once.
            if (g_hooks.sendActionReport) g_hooks.sendActionReport(1, false);
            ClearSendInstallMessage();
        }
        const std::wstring downloaded = GetDownloadedUpdateVersion();
        // Once the running program has reached the downloaded version, the record is dropped.
        if (!downloaded.empty() && downloaded == GetVersion()) ClearDownloadedUpdateVersion();

        // The patch library is kept current but never loaded: it comes over
        // plain http and nothing in the program calls it.
        const std::wstring patch = ReadVersionDocument(HttpGetText(ServerUrls.PatchVersionUrl, false, false));
        // "patch" is written only after a complete download, so a failed one is tried again on the
        // next daily check.
        if (!patch.empty() && CompareVersions(patch, GetPatchVersion()) > 0 &&
            DownloadQuietly(ServerUrls.PatchCabUrl, UserDataPath(L"patch.dll"), HttpDownloader::kMaxProgramFileBytes))
            WriteText(L"patch", patch);

        ClearFound();
        // Unlike CheckNow, this uses the update host's address without the OEM override, and skips
        // stripping LF and TAB. It shows no boxes when nothing is found.
        const std::wstring text = HttpGetText(ServerUrls.NewVersionUrl, true, false);
        const std::wstring version = ReadTaggedValue(text, L"version");
        // A newer release is announced only when the settings are loaded and no installer from an
        // earlier run waits.
        if (!version.empty() && IsConfigLoaded() && !HasPendingInstaller() &&
            CompareVersions(version, GetVersion()) > 0) {
            SetFound(version, ReadTaggedValue(text, ReleaseNotesKey()));
            PostMessageW(ownerWindow, kUpdateReadyMessage, 0, 0);
        }
        DownloadCdConfig();
    } catch (...) {
        LogCurrentException(L"CUpdate::DailyCheck");
        uint32_t code = 0;
        uintptr_t address = 0;
        // The hook decides whether the exception was a hardware fault; code and address are traced
        // only then.
        if (g_hooks.describeHardwareFault && g_hooks.describeHardwareFault(std::current_exception(), code, address))
            DebugTrace(L"Type=%d File=%s Line=%d ExceptCode=%x Address=%x", 1, L"update", 304, code,
                       static_cast<unsigned>(address));
        else
            DebugTrace(L"Type=%d File=%s Line=%d", 5, L"update", 305);
    }
}

// --- boxes of the user's check, on the UI thread ----------------------------------------

void CUpdate::MakeNoticeWindow() {
    // One window per object; the class registration below runs once per process through the
    // static's initialiser.
    if (noticeWindow) return;
    static const ATOM registered = [] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = &CUpdate::NoticeProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"SnipveraUpdateNotice";
        return RegisterClassExW(&windowClass);
    }();
    // If registration failed there is no window, and ShowNotice then posts nothing.
    if (!registered) return;
    // HWND_MESSAGE makes it message-only and never shown; `this` travels to NoticeProc as the
    // create parameter.
    noticeWindow = CreateWindowExW(0, L"SnipveraUpdateNotice", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                   GetModuleHandleW(nullptr), this);
}

void CUpdate::ShowNotice(const wchar_t* key) {
    for (WPARAM index = 0; index < std::size(kNoticeKeys); ++index)
        if (kNoticeKeys[index] == key && noticeWindow) PostMessageW(noticeWindow, kNoticeMessage, index, 0);
}

LRESULT CALLBACK CUpdate::NoticeProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        // WM_NCCREATE carries the create parameters, so the CUpdate pointer is stored before any
        // notice can arrive.
        SetWindowLongPtrW(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    } else if (msg == kNoticeMessage && wParam < std::size(kNoticeKeys)) {
        const auto* update = reinterpret_cast<const CUpdate*>(GetWindowLongPtrW(wnd, GWLP_USERDATA));
        // The box is owned by the check's owner window; without a messageBox hook nothing is
        // shown.
        if (update && g_hooks.messageBox) g_hooks.messageBox(kNoticeKeys[wParam], update->ownerWindow, kInformationBox);
        return 0;
    }
    return DefWindowProcW(wnd, msg, wParam, lParam);
}

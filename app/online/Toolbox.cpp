/*
 * Runs the toolbox popup. Its window is built from a skin archive loaded for it alone and lists
 * tools whose rows carry semicolon-separated key=value attributes. A row's button opens a link,
 * starts the installed tool, or downloads and runs the tool's installer on a thread of its own; a
 * daily thread refreshes the toolbox content. All these threads share one Shared block with the
 * window: they post row messages to its handle, and the window's stop aborts every enlisted
 * download and signals the stop event. StopThreads waits only a bounded time for the threads, so
 * closing the window cannot hang on a stuck installer.
 */
#include "app/online/Toolbox.h"

#include "app/ui/SystemCalls.h"
#include "app/ui/WebPages.h"
#include "core/AppContext.h"
#include "core/GdiHandles.h"
#include "core/HttpDownloader.h"
#include "core/Log.h"
#include "core/OneShotThreads.h"
#include "core/RegistryText.h"
#include "services/ServerUrls.h"
#include "services/ToolboxContent.h"

#include <process.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <algorithm>
#include <atomic>
#include <cwchar>
#include <mutex>
#include <vector>

using DuiLib::CControlUI;
using DuiLib::TNotifyUI;

namespace {

// Each row message carries the row's index in lParam and reaches the window through Shared::Post.
constexpr UINT kRowProgress = WM_USER + 1;   // wParam percent
constexpr UINT kRowInstalling = WM_USER + 2;  // download done, installer running
constexpr UINT kRowFailed = WM_USER + 3;      // download or installer failed
constexpr UINT kRowInstalled = WM_USER + 4;   // installer ended
// The bounds used by StopThreads: up to a minute for each batch of installer threads and 20
// seconds for the content update. After that the handles are released whether or not the threads
// have ended.
constexpr DWORD kInstallWaitMs = 60000;
constexpr DWORD kUpdateWaitMs = 20000;

// Splits on ';' and drops empty pieces, so "a=1;;b=2;" gives "a=1" and "b=2". After the final ';'
// start equals the size, and that last empty piece ends the loop.
std::vector<std::wstring> Pieces(const std::wstring& text) {
    std::vector<std::wstring> pieces;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = text.find(L';', start);
        const std::wstring piece = text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        if (!piece.empty()) pieces.push_back(piece);
        if (end == std::wstring::npos) break;
        start = end + 1;
    }
    return pieces;
}

// CON, PRN, AUX, NUL, and COM and LPT with one digit (0 to 9, or the
// superscripts 1, 2 and 3) name devices in any folder, whatever follows
// their first dot: "nul.exe" is the null device.
bool IsDeviceName(const std::wstring& name) {
    // Only the part before the first dot counts, with trailing blanks cut: "com1 .txt" becomes
    // "com1" and is a device.
    std::wstring base = name.substr(0, name.find(L'.'));
    while (!base.empty() && base.back() == L' ') base.pop_back();
    if (base.size() == 3) {
        for (const wchar_t* device : {L"CON", L"PRN", L"AUX", L"NUL"}) {
            if (_wcsicmp(base.c_str(), device) == 0) return true;
        }
        return false;
    }
    // Names of any other length get '\0' as the digit, which passes neither test, so "COM10" is
    // not treated as a device here.
    const wchar_t digit = base.size() == 4 ? base[3] : L'\0';
    const bool port = _wcsnicmp(base.c_str(), L"COM", 3) == 0 || _wcsnicmp(base.c_str(), L"LPT", 3) == 0;
    return port && ((digit >= L'0' && digit <= L'9') || digit == L'\u00B9' || digit == L'\u00B2' || digit == L'\u00B3');
}

}  // namespace

// The key matches without regard to case, and the first matching piece wins: for "URL=x;url=y" and
// the key "url" the result is "x". A missing key and an empty value both give empty text.
std::wstring GetDelimitedValue(const std::wstring& text, const std::wstring& key) {
    const std::wstring prefix = key + L"=";
    for (const std::wstring& piece : Pieces(text)) {
        if (piece.size() >= prefix.size() && _wcsnicmp(piece.c_str(), prefix.c_str(), prefix.size()) == 0)
            return piece.substr(prefix.size());
    }
    return {};
}

// Keeps the text after the last slash or backslash, so "a/b\setup.exe" gives "setup.exe". An empty
// result means the file must not be saved under that name.
std::wstring InstallerFileName(const std::wstring& installer) {
    const size_t slash = installer.find_last_of(L"\\/");
    const std::wstring name = slash == std::wstring::npos ? installer : installer.substr(slash + 1);
    // The system drops a final dot or blank, so such a name is another file's.
    if (name.empty() || name.back() == L'.' || name.back() == L' ' ||
        name.find_first_of(L":*?\"<>|") != std::wstring::npos || IsDeviceName(name))
        return {};
    return name;
}

// True only for a name with no separator, colon or "..", so the joined path names a file directly
// in the folder.
bool IsBareFileName(const std::wstring& name) {
    return !name.empty() && name.find_first_of(L"\\/:") == std::wstring::npos && name.find(L"..") == std::wstring::npos;
}

// --- what the threads share with the window -------------------------------------------------

struct CToolbox::Shared {
    // Each post reads the handle first. Once it is null, Post does nothing, so messages from a
    // thread that ends after the window is gone are dropped.
    std::atomic<HWND> window{nullptr};  // cleared once the window is gone
    std::atomic<bool> stopRequested{false};
    // A manual-reset event: once set, it stays signalled for every installer thread that waits on
    // it.
    core::UniqueHandle stopEvent{CreateEventW(nullptr, TRUE, FALSE, nullptr)};

    void Post(UINT msg, WPARAM wParam, LPARAM lParam) {
        if (const HWND wnd = window.load()) PostMessageW(wnd, msg, wParam, lParam);
    }
    // A running transfer, enlisted for as long as this lives (declared
    // after its downloader, or in a scope around the download): the toolbox's
    // stop aborts it, also when it enlists after the stop. However the
    // download ends, a throw included, it leaves the list before the
    // downloader goes.
    class Enlistment {
    public:
        // The flag is tested under the lock. A stop that came before enlisting aborts the download
        // here, and a later stop finds the downloader in the list.
        Enlistment(Shared& shared, HttpDownloader& downloader) : shared_(shared), downloader_(&downloader) {
            std::lock_guard guard(shared_.lock_);
            shared_.downloaders_.push_back(downloader_);
            if (shared_.stopRequested) downloader_->Abort();
        }
        ~Enlistment() {
            std::lock_guard guard(shared_.lock_);
            std::erase(shared_.downloaders_, downloader_);
        }
        Enlistment(const Enlistment&) = delete;
        Enlistment& operator=(const Enlistment&) = delete;

    private:
        Shared& shared_;
        HttpDownloader* downloader_;  // not owned
    };

    // The flag and the event are set first and the aborts run under the lock, so a downloader that
    // enlists in between is caught by one or the other.
    void Stop() {
        stopRequested = true;
        SetEvent(stopEvent.get());
        std::lock_guard guard(lock_);
        for (HttpDownloader* downloader : downloaders_) downloader->Abort();
    }

private:
    std::mutex lock_;
    std::vector<HttpDownloader*> downloaders_;  // guarded by lock_; each enlisted by its Enlistment
};

namespace {

using Shared = CToolbox::Shared;

// One row's download and install, on its own thread.
class InstallJob final : public IDownLoadCallBack {
public:
    // Holds its own reference to Shared, which keeps the flag, the event and the list alive after
    // the toolbox is gone.
    InstallJob(std::shared_ptr<Shared> shared, std::wstring address, std::wstring installer, std::wstring parameters,
               int index)
        : shared_(std::move(shared)),
          address_(std::move(address)),
          installer_(std::move(installer)),
          parameters_(std::move(parameters)),
          index_(index) {}

    // Any HTTP status other than 200 posts a failure for the row.
    int OnStatus(int status, INT_PTR) override {
        if (status != 200) shared_->Post(kRowFailed, 0, index_);
        return 0;
    }
    int OnLength(const wchar_t*, DWORD, INT_PTR) override { return 0; }
    // Answers 1 and posts nothing when a stop is requested or the transfer reports a failure.
    int OnProgress(int failed, int, DWORD received, DWORD total, INT_PTR) override {
        if (shared_->stopRequested || failed) return 1;
        // The percent is received/total: 512 of 2048 bytes gives 25, and a total of 0 shows 0
        // instead of dividing by zero.
        const int percent = total ? static_cast<int>(static_cast<float>(received) / static_cast<float>(total) * 100.0f) : 0;
        shared_->Post(kRowProgress, static_cast<WPARAM>(percent), index_);
        return 0;
    }
    // The installing message disables the row's button until the installer's outcome arrives.
    int OnDone(INT_PTR) override {
        shared_->Post(kRowInstalling, 0, index_);
        return 0;
    }

    void Run() {
        // Saved under "tools" by its own last name only: the service's data
        // names no other place to write.
        const std::wstring name = InstallerFileName(installer_);
        // The folder is created before the name check, and the result of CreateDirectoryW is not
        // used; an existing folder is the common case.
        const std::wstring folder = UserDataPath(L"tools");
        CreateDirectoryW(folder.c_str(), nullptr);
        if (name.empty()) {
            shared_->Post(kRowFailed, 0, index_);
            return;
        }
        const std::wstring path = JoinPath(folder, name);
        HttpDownloader downloader;
        downloader.owner = index_;
        downloader.callback = this;
        bool saved = false;
        {
            // The scope ends the enlistment before the downloader is destroyed and before the stop
            // check below.
            const Shared::Enlistment running(*shared_, downloader);
            saved = downloader.DownloadFile(address_.c_str(), path.c_str(), CREATE_ALWAYS) == S_OK;
        }
        // A stop during the transfer counts as a failure even when the file was saved in full.
        if (!saved || shared_->stopRequested) {
            shared_->Post(kRowFailed, 0, index_);
            return;
        }
        core::UniqueHandle process(Start(path));
        if (!process) {
            shared_->Post(kRowFailed, 0, index_);
            return;
        }
        const HANDLE waits[] = {process.get(), shared_->stopEvent.get()};
        // The thread waits for the installer or the stop event. Only the process ending posts
        // kRowInstalled; a stop or a failed wait posts kRowFailed.
        const DWORD ended = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
        shared_->Post(ended == WAIT_OBJECT_0 ? kRowInstalled : kRowFailed, 0, index_);
    }

private:
    // The installer's process, null when it did not start.
    HANDLE Start(const std::wstring& path) {
        // Outside Windows XP, a user who is not an administrator gets the installer through the
        // runas verb; SEE_MASK_NOCLOSEPROCESS is what fills hProcess for the wait. XP and
        // administrators go through CreateProcess below.
        if (OsName != L"WindowsXP" && !IsUserAnAdmin()) {
            SHELLEXECUTEINFOW info{};
            info.cbSize = sizeof(info);
            info.fMask = SEE_MASK_NOCLOSEPROCESS;
            info.hwnd = shared_->window.load();
            info.lpVerb = L"runas";
            info.lpFile = path.c_str();
            info.lpParameters = parameters_.c_str();
            info.nShow = SW_SHOWNORMAL;
            return SystemCalls.shellExecuteEx(&info) ? info.hProcess : nullptr;
        }
        // The program's quoted path first, so that the installer reads its
        // parameters where a command line has them.
        std::wstring line = L"\"" + path + L"\"";
        if (!parameters_.empty()) line += L" " + parameters_;
        // CreateProcessW may write into its command line, so it gets a writable copy that ends in
        // a null.
        std::vector<wchar_t> buffer(line.begin(), line.end());
        buffer.push_back(L'\0');
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION started{};
        if (!SystemCalls.createProcess(path.c_str(), buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                       &startup, &started))
            return nullptr;
        // Only the process handle is needed for the wait, so the thread handle is closed at once.
        if (started.hThread) CloseHandle(started.hThread);
        return started.hProcess;
    }

    std::shared_ptr<Shared> shared_;
    std::wstring address_;
    std::wstring installer_;
    std::wstring parameters_;
    int index_;
};

unsigned __stdcall InstallToolThread(void* argument) {
    // The job is owned from the first line, so it is freed on every path; a throw from Run is
    // logged instead of leaving the thread.
    std::unique_ptr<InstallJob> job(static_cast<InstallJob*>(argument));
    try {
        job->Run();
    } catch (...) {
        LogCurrentException(L"CToolbox::InstallToolThread");
    }
    return 0;
}

// The heap block handed to the content thread. Its Shared reference keeps the stop flag and the
// downloader list alive for that thread.
struct ContentJob {
    std::shared_ptr<Shared> shared;
    ToolboxUpdateJob job;
};

unsigned __stdcall UpdateThreadProc(void* argument) {
    std::unique_ptr<ContentJob> job(static_cast<ContentJob*>(argument));
    try {
        HttpDownloader downloader;
        // Enlisting comes before the flag check, so a stop that arrives before or during the
        // update aborts its download.
        const Shared::Enlistment running(*job->shared, downloader);
        if (!job->shared->stopRequested) UpdateToolboxContent(job->job, downloader);
    } catch (...) {
        LogCurrentException(L"CToolbox::UpdateThreadProc");
    }
    return 0;
}

// A null handle or a signalled one counts as not running; a failed wait counts as not running too.
bool Running(HANDLE thread) { return thread && WaitForSingleObject(thread, 0) == WAIT_TIMEOUT; }

}  // namespace

// --- the window ------------------------------------------------------------------------------

CToolbox::CToolbox() : CGuardedPopup(L"CToolbox"), shared_(std::make_shared<Shared>()) {}

// Destroying the window runs StopThreads through WM_DESTROY when the list was built. The call
// after it covers a window whose list was never built, and a second call only waits on threads
// that are already gone.
CToolbox::~CToolbox() {
    if (IsWindow(GetHWND())) DestroyWindow(GetHWND());
    StopThreads();
}

void CToolbox::CheckDaily(const std::wstring& productKey, HWND window, UINT message) {
    ownerWindow = window;
    // The owner is recorded even when no check is due. A check starts only when it is due and no
    // earlier update thread still runs.
    if (!ToolboxCheckDue() || Running(updateThread.get())) return;
    auto job = std::make_unique<ContentJob>(ContentJob{shared_, {productKey, window, message}});
    // _beginthreadex gives 0 on failure, which leaves updateThread empty; the job then stays owned
    // here and is freed on return.
    updateThread.reset(reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &UpdateThreadProc, job.get(), 0, nullptr)));
    if (!updateThread) return;
    (void)job.release();
    core::TrackOneShotThread(updateThread.get());
}

// True when there is no update thread or it ends within the time given; a timeout or a failed wait
// gives false.
bool CToolbox::WaitForContentUpdate(DWORD milliseconds) {
    return !updateThread || WaitForSingleObject(updateThread.get(), milliseconds) == WAIT_OBJECT_0;
}

void CToolbox::ShowAt(POINT screenPoint) {
    // An existing window is moved only when the point has changed, then shown again. Otherwise the
    // skin archive is reloaded and a new popup built. A failed load returns before the labels are
    // refreshed.
    if (IsWindow(GetHWND())) {
        if (screenPoint.x != anchorX || screenPoint.y != anchorY) {
            anchorX = screenPoint.x;
            anchorY = screenPoint.y;
            PlaceBesideOwner();
        }
        ShowWindow(true);
        // WM_NCACTIVATE with 1 keeps the top owner's title bar drawn as active while the popup has
        // the focus.
        if (topOwnerWindow) SendMessageW(topOwnerWindow, WM_NCACTIVATE, 1, 0);
    } else {
        skinData.clear();
        if (!LoadToolboxData(skinData)) return;
        CreatePopup(screenPoint);
    }
    UpdateButtonStates();
}

void CToolbox::CreatePopup(POINT at) {
    anchorX = at.x;
    anchorY = at.y;
    // Threads of a window closed before keep their own context.
    if (shared_->stopRequested) shared_ = std::make_shared<Shared>();
    // The handle stays null during creation, so no row message is posted to a window that is still
    // being built.
    shared_->window = nullptr;
    if (!Create(ownerWindow, L"", WS_POPUP, WS_EX_TOOLWINDOW | WS_EX_TOPMOST)) {
        skinData.clear();
        return;
    }
    shared_->window = GetHWND();
    // Walks up the parent chain to the top-level window, whose title bar is kept active.
    topOwnerWindow = GetHWND();
    while (const HWND parent = GetParent(topOwnerWindow)) topOwnerWindow = parent;
    ShowWindow(true);
    if (topOwnerWindow != GetHWND()) SendMessageW(topOwnerWindow, WM_NCACTIVATE, 1, 0);
    // Create succeeds only after OnCreate found the list, so listControl is set here. Its user
    // data holds the four button labels in the same key=value form as the rows.
    const std::wstring& labels = listControl->GetUserData();
    labelOpen = GetDelimitedValue(labels, L"open");
    labelGet = GetDelimitedValue(labels, L"get");
    labelLearn = GetDelimitedValue(labels, L"learn");
    labelInstalling = GetDelimitedValue(labels, L"installing");
}

LRESULT CToolbox::RouteMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE:
        return OnCreate();
    case WM_SIZE:
        SetRoundRegion();
        break;
    case WM_KEYDOWN:
        // Escape hides the popup without destroying it, so it can be shown again without
        // rebuilding.
        if (wParam == VK_ESCAPE) Hide();
        return 0;
    case WM_KILLFOCUS:
        // Losing the focus to any other window hides the popup.
        if (reinterpret_cast<HWND>(wParam) != GetHWND()) Hide();
        break;
    case WM_CLOSE:
        DestroyWindow(GetHWND());
        return 0;
    case WM_DESTROY:
        // A window whose creation was refused (a bad archive) stops nothing.
        if (listControl) OnDestroy();
        break;
    case kRowProgress:
    case kRowInstalling:
    case kRowFailed:
    case kRowInstalled:
        OnRowMessage(msg, wParam, lParam);
        return 0;
    // Wheel messages are swallowed before the paint manager sees them.
    case WM_MOUSEWHEEL:
        return 0;
    default:
        break;
    }
    LRESULT result = 0;
    // Messages not handled above go to the paint manager first, then to the base popup.
    if (paintManager.MessageHandler(msg, wParam, lParam, result)) return result;
    return CGuardedPopup::RouteMessage(msg, wParam, lParam);
}

// Builds the tree from the toolbox's archive, made current only for the
// build: the window keeps it, and the program's archive is current again
// before anything else is built. -1 (no window) when the archive is refused
// or lacks "skin.xml" or "list".
LRESULT CToolbox::OnCreate() {
    paintManager.Init(GetHWND());
    const void* savedZip = DuiLib::CPaintManagerUI::GetResourceZip();
    const unsigned savedSize = DuiLib::CPaintManagerUI::GetResourceZipSize();
    // A refused archive puts the saved one back at once, so the program's own skin stays current.
    if (!DuiLib::CPaintManagerUI::SetResourceZip(skinData.data(), static_cast<unsigned>(skinData.size()))) {
        (void)DuiLib::CPaintManagerUI::SetResourceZip(savedZip, savedSize);
        return -1;
    }
    DuiLib::CDialogBuilder builder;
    CControlUI* root = builder.Create(L"skin.xml", nullptr, &paintManager);
    (void)DuiLib::CPaintManagerUI::SetResourceZip(savedZip, savedSize);
    if (!root) return -1;
    if (!paintManager.AttachDialog(root)) {
        // root is deleted here only when AttachDialog refused it; once attached, the paint manager
        // holds it.
        delete root;
        return -1;
    }
    listControl = paintManager.FindControl(L"list");
    // A list that is not a container counts as missing, because Row and UpdateButtonStates need
    // its items.
    if (!listControl || !listControl->GetInterface(L"Container")) {
        listControl = nullptr;
        return -1;
    }
    paintManager.AddNotifier(this);
    paintManager.SetRoundCorner(3, 3);
    const SIZE size = paintManager.GetInitSize();
    // The window takes the skin's initial size before PlaceBesideOwner, which measures the
    // window's rectangle.
    SetWindowPos(GetHWND(), nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    PlaceBesideOwner();
    return 0;
}

void CToolbox::OnDestroy() {
    StopThreads();
    // Clearing the list keeps the destructor's WM_DESTROY path and Row from using controls of a
    // window that is gone.
    listControl = nullptr;
}

void CToolbox::StopThreads() {
    // The stop comes first, so downloads abort and installer threads waiting on the stop event
    // wake. The waits then run in batches of MAXIMUM_WAIT_OBJECTS (64): 130 threads are waited on
    // as 64, 64 and 2.
    shared_->Stop();
    std::vector<HANDLE> running;
    for (const auto& [index, thread] : installThreads)
        if (thread) running.push_back(thread.get());
    for (size_t first = 0; first < running.size(); first += MAXIMUM_WAIT_OBJECTS) {
        const DWORD count = static_cast<DWORD>(std::min<size_t>(MAXIMUM_WAIT_OBJECTS, running.size() - first));
        WaitForMultipleObjects(count, running.data() + first, TRUE, kInstallWaitMs);
    }
    installThreads.clear();
    if (updateThread) WaitForSingleObject(updateThread.get(), kUpdateWaitMs);
    updateThread.reset();
    // The handle is cleared last, so row messages from threads that end even later are posted
    // nowhere.
    shared_->window = nullptr;
}

void CToolbox::Hide() {
    // The program's archive is already current again (see OnCreate).
    ShowWindow(false, true);
}

void CToolbox::PlaceBesideOwner() {
    RECT rc{};
    if (!GetWindowRect(GetHWND(), &rc)) return;
    const int width = rc.right - rc.left;
    const int height = rc.bottom - rc.top;
    int x = anchorX;
    int y = anchorY;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    if (GetMonitorInfoW(MonitorFromWindow(GetHWND(), MONITOR_DEFAULTTOPRIMARY), &monitor)) {
        const RECT& work = monitor.rcWork;
        // Keeps the popup inside its monitor's work area. With a work area ending at 1040, a popup
        // 300 high anchored at y 900 moves up to 740, and one taller than the work area goes to 0.
        // The x position is handled the same way.
        if (y + height > work.bottom) y = height < work.bottom - work.top ? work.bottom - height : 0;
        if (x + width > work.right) x = width < work.right - work.left ? work.right - width : 0;
    }
    SetWindowPos(GetHWND(), nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CToolbox::SetRoundRegion() {
    if (IsIconic(GetHWND())) return;
    const SIZE corner = paintManager.GetRoundCorner();
    // A skin without round corners leaves the window's region unchanged.
    if (corner.cx == 0 && corner.cy == 0) return;
    RECT rc{};
    GetWindowRect(GetHWND(), &rc);
    core::UniqueRegion region(
        CreateRoundRectRgn(0, 0, rc.right - rc.left + 1, rc.bottom - rc.top + 1, corner.cx, corner.cy));
    // The window owns the region once it is set.
    if (region && SetWindowRgn(GetHWND(), region.get(), TRUE)) (void)region.release();
}

CControlUI* CToolbox::Row(int index) const {
    auto* list = listControl ? static_cast<DuiLib::CContainerUI*>(listControl->GetInterface(L"Container")) : nullptr;
    // Negative indices are refused here; indices past the end are left to GetItemAt.
    return list && index >= 0 ? list->GetItemAt(index) : nullptr;
}

CControlUI* CToolbox::RowPart(CControlUI* row, const wchar_t* name) {
    return row ? paintManager.FindSubControlByName(row, name) : nullptr;
}

std::wstring CToolbox::IsToolInstalled(const std::wstring& attributes) {
    const std::wstring key = GetDelimitedValue(attributes, L"regedit");
    if (key.empty()) return {};
    std::wstring folder;
    return ReadRegistryText(HKEY_LOCAL_MACHINE, (L"Software\\" + key).c_str(), L"Path", folder) ? folder
                                                                                                : std::wstring();
}

void CToolbox::UpdateButtonStates() {
    auto* list = listControl ? static_cast<DuiLib::CContainerUI*>(listControl->GetInterface(L"Container")) : nullptr;
    if (!list) return;
    for (int index = 0; index < list->GetCount(); ++index) {
        CControlUI* row = list->GetItemAt(index);
        const std::wstring& attributes = row->GetUserData();
        const std::wstring folder = IsToolInstalled(attributes);
        std::wstring label;
        // A url row shows Learn. A row with an existing install folder shows Open. A row whose
        // installer thread still runs keeps its current text, and every other row shows Get.
        if (!GetDelimitedValue(attributes, L"url").empty()) label = labelLearn;
        else if (!folder.empty() && PathFileExistsW(folder.c_str())) label = labelOpen;
        else if (const auto it = installThreads.find(index); it != installThreads.end() && Running(it->second.get()))
            continue;
        else label = labelGet;
        if (CControlUI* button = RowPart(row, L"button")) button->SetText(label);
    }
}

void CToolbox::OnNotify(TNotifyUI& msg) {
    if (msg.sType == DuiLib::DUI_MSGTYPE_CLICK && msg.pSender && msg.pSender->GetName() == L"button")
        OnToolButton(msg.pSender);
}

void CToolbox::OnToolButton(CControlUI* button) {
    // Climbs from the button to the list's direct child, which is the row. A button outside the
    // list gives null, and the click does nothing.
    CControlUI* row = button;
    while (row && row->GetParent() != listControl) row = row->GetParent();
    if (!row) return;
    auto* list = static_cast<DuiLib::CContainerUI*>(listControl->GetInterface(L"Container"));
    const int index = list ? list->GetItemIndex(row) : -1;
    const std::wstring& attributes = row->GetUserData();
    const std::wstring folder = IsToolInstalled(attributes);
    const std::wstring url = GetDelimitedValue(attributes, L"url");
    // The row's attributes pick the same case as UpdateButtonStates, in the same order: url, then
    // the installed folder, then the download.
    if (!url.empty()) {
        OpenUrl(url, GetHWND());
    } else if (!folder.empty() && PathFileExistsW(folder.c_str())) {
        // Only a program inside the tool's own folder.
        const std::wstring exe = GetDelimitedValue(attributes, L"exe");
        // An exe value that holds a separator, a colon or ".." is ignored without any message.
        if (IsBareFileName(exe))
            SystemCalls.shellExecute(GetHWND(), L"open", JoinPath(folder, exe).c_str(), nullptr, nullptr, SW_SHOW);
    } else {
        if (const auto it = installThreads.find(index); it != installThreads.end() && Running(it->second.get()))
            return;  // a second click while it downloads
        // The button hides and the bar starts at 0 before the thread starts; the row messages
        // later bring the button back.
        button->SetVisible(false);
        if (CControlUI* progress = RowPart(row, L"progress")) {
            if (auto* bar = static_cast<DuiLib::CProgressUI*>(progress->GetInterface(L"Progress"))) bar->SetValue(0);
            progress->SetVisible(true);
        }
        const std::wstring installer = GetDelimitedValue(attributes, L"installer");
        // The installer value goes both into the download address and to the job, where
        // InstallerFileName turns it into the saved file's name.
        StartInstall(L"http://" + ServerUrls.ToolSiteHost + L"/download/" + installer, installer, index);
    }
}

void CToolbox::StartInstall(const std::wstring& address, const std::wstring& installer, int index) {
    // An index of -1 comes from a row the list could not place, and nothing is started for it.
    if (index < 0) return;
    // A finished thread for this row is dropped, so the row can be installed again.
    if (const auto it = installThreads.find(index); it != installThreads.end()) {
        if (Running(it->second.get())) return;
        installThreads.erase(it);
    }
    CControlUI* row = Row(index);
    if (!row) return;
    const std::wstring parameters = GetDelimitedValue(row->GetUserData(), L"setupcommond");
    auto job = std::make_unique<InstallJob>(shared_, address, installer, parameters, index);
    core::UniqueHandle thread(
        reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &InstallToolThread, job.get(), 0, nullptr)));
    if (!thread) {
        // A thread that fails to start takes the same kRowFailed path as a failed download, so the
        // row's button comes back.
        PostMessageW(GetHWND(), kRowFailed, 0, index);
        return;
    }
    (void)job.release();
    core::TrackOneShotThread(thread.get());
    installThreads.emplace(index, std::move(thread));
}

void CToolbox::OnRowMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    CControlUI* row = Row(static_cast<int>(lParam));
    if (!row) return;
    CControlUI* button = RowPart(row, L"button");
    CControlUI* progress = RowPart(row, L"progress");
    // A progress message only sets the bar and leaves the button hidden.
    if (msg == kRowProgress) {
        if (auto* bar = progress ? static_cast<DuiLib::CProgressUI*>(progress->GetInterface(L"Progress")) : nullptr)
            bar->SetValue(static_cast<int>(wParam));
        return;
    }
    if (progress) progress->SetVisible(false);
    if (!button) return;
    button->SetVisible(true);
    button->SetEnabled(msg != kRowInstalling);
    // Every other message hides the bar and shows the button: disabled with the installing label
    // while the installer runs, enabled with Open after it ends, and enabled with Get after a
    // failure.
    button->SetText(msg == kRowInstalling ? labelInstalling : msg == kRowInstalled ? labelOpen : labelGet);
}

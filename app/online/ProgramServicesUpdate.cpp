/*
 * Update and toolbox entries of the program's services. Before either kind of check starts,
 * InstallUpdateHooks gives the update engine a message box, an action report and a hardware-fault
 * description. The first two are wrapped so that a throw is logged rather than passed into the
 * engine. CheckForUpdate takes one of three paths: it tells the user a check is already running,
 * offers an installer that is already downloaded, or starts a user check. The remaining entries
 * pass straight through to the update engine, the installer helpers and the toolbox.
 */
#include "app/online/ProgramServices.h"

#include "app/online/SEHException.h"
#include "app/online/Toolbox.h"
#include "app/online/UpdateDlg.h"
#include "app/online/UpdateHooks.h"
#include "app/ui/AppMessages.h"
#include "app/ui/MessageBoxes.h"
#include "app/ui/SystemCalls.h"
#include "core/base/Log.h"
#include "services/ToolboxContent.h"
#include "services/Update.h"

static_assert(kUpdateReadyMessage == WM_UPDATE_READY, "the update engine posts the main window's message");

namespace {

// The Win32 values of MB_ICONINFORMATION, MB_YESNO and IDYES, in the form LangMessageBox takes and
// answers them.
constexpr uint32_t kInformationBox = 64;
constexpr uint32_t kYesNoBox = 4;
constexpr int kYes = 6;

// Any throw from the box is logged and answered with 0, which matches none of the button results
// such as kYes.
int UpdateMessageBox(const wchar_t* key, HWND owner, uint32_t type) {
    try {
        return LangMessageBox(key, owner, type);
    } catch (...) {
        LogCurrentException(L"UpdateMessageBox");
        return 0;
    }
}

// A throw from the report is logged and swallowed, so the engine's caller goes on.
void UpdateActionReport(int typeId, bool async) {
    try {
        OnlineServices().SendActionReport(typeId, async);
    } catch (...) {
        LogCurrentException(L"UpdateActionReport");
    }
}

// Rethrows the stored exception only to test its type: a CSEHException fills code and address and
// gives true, and any other exception gives false with both left untouched.
bool DescribeHardwareFault(const std::exception_ptr& error, uint32_t& code, uintptr_t& address) {
    try {
        std::rethrow_exception(error);
    } catch (const CSEHException& fault) {
        code = fault.code;
        address = reinterpret_cast<uintptr_t>(fault.record.ExceptionAddress);
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

// Runs again before every check, the user's and the daily one, so the engine always holds these
// three plain functions.
void InstallUpdateHooks() {
    UpdateHooks hooks;
    hooks.messageBox = &UpdateMessageBox;
    hooks.sendActionReport = &UpdateActionReport;
    hooks.describeHardwareFault = &DescribeHardwareFault;
    SetUpdateHooks(hooks);
}

namespace {

// Asks "HasUpdate" and on yes starts the downloaded installer; true when it
// was started.
bool OfferInstaller(HWND owner) {
    // Without a downloaded installer nothing is asked; any answer but yes leaves the installer
    // unstarted.
    if (!SetupFileExists()) return false;
    if (LangMessageBox(L"HasUpdate", owner, kYesNoBox) != kYes) return false;
    const auto started = reinterpret_cast<INT_PTR>(
        SystemCalls.shellExecute(owner, L"open", SetupFilePath().c_str(), nullptr, nullptr, SW_SHOWDEFAULT));
    // ShellExecute reports success with a value above 32; lower values are error codes.
    return started > 32;
}

}  // namespace

void CProgramServices::CheckForUpdate(HWND owner, HICON icon) {
    if (g_Update.IsChecking()) {
        LangMessageBox(L"Updating", owner, kInformationBox);
        return;
    }
    // An installer already downloaded comes before a new check, and whether the user started it is
    // not used here.
    if (::HasPendingInstaller()) {
        (void)OfferInstaller(owner);
        return;
    }
    InstallUpdateHooks();
    g_Update.StartUserCheck(owner, icon);
}

bool CProgramServices::ShowUpdateDlg(HWND owner) { return ::ShowUpdateDlg(owner, g_Update.NewVersion()); }

bool CProgramServices::HasPendingInstaller() { return ::HasPendingInstaller(); }

bool CProgramServices::AskRunInstaller(HWND owner) { return OfferInstaller(owner); }

bool CProgramServices::IsUpdateChecking() { return g_Update.IsChecking(); }

void CProgramServices::StartDailyCheck(HWND mainWindow) {
    InstallUpdateHooks();
    g_Update.StartDailyCheck(mainWindow);
}

int CProgramServices::GetExcepRunAuto() { return ::GetExcepRunAuto(); }

bool CProgramServices::IsToolboxReady() { return ::IsToolboxReady(); }

std::unique_ptr<IToolbox> CProgramServices::CreateToolbox() { return std::make_unique<CToolbox>(); }

// The UI driver of the end-to-end test: a console program run under the
// same wineserver as Snipvera.exe. It finds top-level windows by class (and
// the class of their owner), fills the common dialogs' name boxes with
// WM_SETTEXT and presses their OK button, and waits for windows to appear or
// vanish. Clicks on the program's own windows come from X (xdotool), at
// places the layout dump gives; "probe-click" checks that Wine's screen
// coordinates are X's.
//
//   ui_driver wait CLASS OWNER_CLASS|- TIMEOUT_MS   prints the window (hex)
//   ui_driver wait-gone HWND TIMEOUT_MS
//   ui_driver open-file PATH TIMEOUT_MS              the file dialog
//   ui_driver choose-folder PATH TIMEOUT_MS          the folder dialog (PATH
//                                                    must exist)
//   ui_driver probe-click X Y TIMEOUT_MS             prints the clicked point
//
// Exit code 0 on success, 2 when a wait timed out, 1 on bad arguments.
#include "core/base/Handles.h"

#include <windows.h>
#include <shlobj.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

namespace {

constexpr int kTimedOut = 2;
constexpr int kBadArguments = 1;
constexpr DWORD kPollMs = 50;
// Child ids of the file dialog's name box (explorer style: the combo box,
// or its edit when the combo is absent).
constexpr int kFileNameCombo = 0x47C;
constexpr int kFileNameEdit = 0x480;

std::wstring ClassOf(HWND wnd) {
    wchar_t name[256] = L"";
    GetClassNameW(wnd, name, static_cast<int>(std::size(name)));
    return name;
}

struct Search {
    std::wstring cls;
    std::wstring ownerClass;  // empty: any owner
    HWND found = nullptr;
};

BOOL CALLBACK MatchTopLevel(HWND wnd, LPARAM data) {
    auto& search = *reinterpret_cast<Search*>(data);
    if (!IsWindowVisible(wnd) || ClassOf(wnd) != search.cls) return TRUE;
    if (!search.ownerClass.empty()) {
        const HWND owner = GetWindow(wnd, GW_OWNER);
        if (!owner || ClassOf(owner) != search.ownerClass) return TRUE;
    }
    search.found = wnd;
    return FALSE;
}

HWND FindTopLevel(const std::wstring& cls, const std::wstring& ownerClass) {
    Search search{cls, ownerClass};
    EnumWindows(MatchTopLevel, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

template <typename Probe>
bool WaitFor(DWORD timeoutMs, Probe probe) {
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        if (probe()) return true;
        if (GetTickCount64() >= deadline) return false;
        Sleep(kPollMs);
    }
}

struct ChildSearch {
    const wchar_t* cls;
    HWND found = nullptr;
};

BOOL CALLBACK MatchChild(HWND wnd, LPARAM data) {
    auto& search = *reinterpret_cast<ChildSearch*>(data);
    if (!IsWindowVisible(wnd) || ClassOf(wnd) != search.cls) return TRUE;
    search.found = wnd;
    return FALSE;
}

HWND FindChild(HWND parent, const wchar_t* cls) {
    ChildSearch search{cls};
    EnumChildWindows(parent, MatchChild, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

void PrintWindow(HWND wnd) {
    std::printf("%08lx\n", static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(wnd)));
    std::fflush(stdout);
}

// A common dialog of the given kind: `box` finds its name box.
template <typename FindBox>
int FillDialog(const std::wstring& text, DWORD timeoutMs, const char* what, FindBox findBox) {
    HWND dialog = nullptr, box = nullptr;
    const bool shown = WaitFor(timeoutMs, [&] {
        dialog = FindTopLevel(L"#32770", L"");
        box = dialog ? findBox(dialog) : nullptr;
        return box != nullptr;
    });
    if (!shown) {
        std::fprintf(stderr, "ui_driver: no %s within %lu ms\n", what, timeoutMs);
        return kTimedOut;
    }
    SendMessageW(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    const HWND ok = GetDlgItem(dialog, IDOK);
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(ok));
    if (!WaitFor(timeoutMs, [&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); })) {
        std::fprintf(stderr, "ui_driver: the %s stayed after OK\n", what);
        return kTimedOut;
    }
    return 0;
}

int OpenFile(const std::wstring& path, DWORD timeoutMs) {
    return FillDialog(path, timeoutMs, "file dialog", [](HWND dialog) -> HWND {
        HWND box = GetDlgItem(dialog, kFileNameCombo);
        if (!box) box = GetDlgItem(dialog, kFileNameEdit);
        return box && IsWindowVisible(box) ? box : nullptr;
    });
}

// A copy of `text` in another process's memory, freed with the object.
class RemoteText {
public:
    RemoteText(HANDLE process, const std::wstring& text) : process_(process) {
        const SIZE_T bytes = (text.size() + 1) * sizeof(wchar_t);
        address_ = VirtualAllocEx(process, nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
        if (address_ && !WriteProcessMemory(process, address_, text.c_str(), bytes, nullptr)) {
            VirtualFreeEx(process, address_, 0, MEM_RELEASE);
            address_ = nullptr;
        }
    }
    ~RemoteText() {
        if (address_) VirtualFreeEx(process_, address_, 0, MEM_RELEASE);
    }
    RemoteText(const RemoteText&) = delete;
    RemoteText& operator=(const RemoteText&) = delete;
    void* get() const { return address_; }

private:
    HANDLE process_;
    void* address_ = nullptr;
};

// Wine 8's folder dialog does not read its edit box (OK returns the tree's
// selection), so the folder is also selected in the tree with
// BFFM_SETSELECTIONW, whose path must lie in the dialog's own process.
bool SelectFolderInTree(HWND dialog, const std::wstring& path) {
    DWORD pid = 0;
    GetWindowThreadProcessId(dialog, &pid);
    const core::UniqueHandle process(OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, pid));
    if (!process) {
        std::fprintf(stderr, "ui_driver: cannot open process %lu (%lu)\n", pid, GetLastError());
        return false;
    }
    const RemoteText remote(process.get(), path);
    if (!remote.get()) {
        std::fprintf(stderr, "ui_driver: cannot write into process %lu (%lu)\n", pid, GetLastError());
        return false;
    }
    // A dialog procedure's answer does not come back through SendMessage:
    // the selection shows in the edit box, which then holds the folder's name.
    SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(remote.get()));
    wchar_t shown[MAX_PATH] = L"";
    SendMessageW(FindChild(dialog, L"Edit"), WM_GETTEXT, MAX_PATH, reinterpret_cast<LPARAM>(shown));
    const std::wstring leaf = path.substr(path.find_last_of(L'\\') + 1);
    if (leaf != shown) {
        std::fprintf(stderr, "ui_driver: the folder dialog shows %ls, not %ls\n", shown, leaf.c_str());
        return false;
    }
    return true;
}

int ChooseFolder(const std::wstring& path, DWORD timeoutMs) {
    return FillDialog(path, timeoutMs, "folder dialog", [&path](HWND dialog) -> HWND {
        if (!FindChild(dialog, L"SysTreeView32")) return nullptr;
        const HWND edit = FindChild(dialog, L"Edit");
        if (!edit || !SelectFolderInTree(dialog, path)) return nullptr;
        return edit;  // takes the whole path too, which Windows reads on OK
    });
}

POINT g_clicked{-1, -1};

LRESULT CALLBACK ProbeProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_LBUTTONDOWN) {
        g_clicked = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        ClientToScreen(wnd, &g_clicked);
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(wnd, msg, wParam, lParam);
}

// A borderless top-most window at (x, y); prints its screen rectangle as
// Wine sees it, then the screen point of the first click into it.
int ProbeClick(int x, int y, DWORD timeoutMs) {
    WNDCLASSW cls{};
    cls.lpfnWndProc = ProbeProc;
    cls.hInstance = GetModuleHandleW(nullptr);
    cls.lpszClassName = L"SnipveraClickProbe";
    cls.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    if (!RegisterClassW(&cls)) return kBadArguments;
    const HWND wnd = CreateWindowExW(WS_EX_TOPMOST, cls.lpszClassName, L"click probe", WS_POPUP | WS_VISIBLE, x, y,
                                     200, 120, nullptr, nullptr, cls.hInstance, nullptr);
    if (!wnd) return kBadArguments;
    UpdateWindow(wnd);
    RECT rc;
    GetWindowRect(wnd, &rc);
    std::printf("window %ld %ld %ld %ld\n", rc.left, rc.top, rc.right, rc.bottom);
    std::fflush(stdout);
    SetTimer(wnd, 1, timeoutMs, nullptr);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_TIMER && msg.hwnd == wnd) break;
        DispatchMessageW(&msg);
    }
    DestroyWindow(wnd);
    if (g_clicked.x < 0) {
        std::fprintf(stderr, "ui_driver: no click within %lu ms\n", timeoutMs);
        return kTimedOut;
    }
    std::printf("click %ld %ld\n", g_clicked.x, g_clicked.y);
    return 0;
}

DWORD Milliseconds(const wchar_t* text) {
    return static_cast<DWORD>(std::wcstoul(text, nullptr, 10));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring command = argc > 1 ? argv[1] : L"";
    if (command == L"wait" && argc == 5) {
        const std::wstring owner = std::wcscmp(argv[3], L"-") == 0 ? L"" : argv[3];
        HWND found = nullptr;
        if (!WaitFor(Milliseconds(argv[4]), [&] { return (found = FindTopLevel(argv[2], owner)) != nullptr; })) {
            std::fprintf(stderr, "ui_driver: no window of class %ls\n", argv[2]);
            return kTimedOut;
        }
        PrintWindow(found);
        return 0;
    }
    if (command == L"wait-gone" && argc == 4) {
        const auto wnd = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(std::wcstoul(argv[2], nullptr, 16)));
        return WaitFor(Milliseconds(argv[3]), [&] { return !IsWindow(wnd) || !IsWindowVisible(wnd); }) ? 0 : kTimedOut;
    }
    if (command == L"open-file" && argc == 4) return OpenFile(argv[2], Milliseconds(argv[3]));
    if (command == L"choose-folder" && argc == 4) return ChooseFolder(argv[2], Milliseconds(argv[3]));
    if (command == L"probe-click" && argc == 5) {
        return ProbeClick(std::wcstol(argv[2], nullptr, 10), std::wcstol(argv[3], nullptr, 10), Milliseconds(argv[4]));
    }
    std::fprintf(stderr, "usage: ui_driver wait|wait-gone|open-file|choose-folder|probe-click ...\n");
    return kBadArguments;
}

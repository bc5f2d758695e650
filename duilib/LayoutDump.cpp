#include "duilib/LayoutDump.h"

#include "core/Handles.h"
#include "core/Log.h"
#include "duilib/ControlUI.h"
#include "duilib/OptionUI.h"

#include <cstdio>
#include <string>

namespace DuiLib::LayoutDump {
namespace {

constexpr wchar_t kVariable[] = L"DUIKITU_LAYOUT_DUMP";

// The file named by the variable; empty when it is not set (or too long to
// be a path).
const std::wstring& DumpPath() noexcept {
    static const std::wstring path = []() noexcept -> std::wstring {
        try {
            wchar_t buffer[MAX_PATH * 2];
            const DWORD length = GetEnvironmentVariableW(kVariable, buffer, static_cast<DWORD>(std::size(buffer)));
            if (length == 0 || length >= std::size(buffer)) return {};
            return std::wstring(buffer, length);
        } catch (...) {
            LogCurrentException(L"LayoutDump::DumpPath");
            return {};
        }
    }();
    return path;
}

void AppendUtf8(std::string& out, const wchar_t* text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) return;
    const size_t at = out.size();
    out.resize(at + static_cast<size_t>(size));
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data() + at, size, nullptr, nullptr);
    out.resize(at + static_cast<size_t>(size) - 1);  // without the terminator
}

struct Lines {
    std::string prefix;  // handle and class
    POINT origin;        // the client area's top left on the screen
    bool windowVisible;
    std::string text;
};

CControlUI* AddLine(CControlUI* control, void* data) noexcept {
    auto& lines = *static_cast<Lines*>(data);
    if (control->GetName().empty()) return nullptr;
    try {
        const RECT& pos = control->GetPos();
        auto* option = static_cast<COptionUI*>(control->GetInterface(L"Option"));
        char numbers[96];
        std::snprintf(numbers, sizeof numbers, "\t%ld %ld %ld %ld\t%d\t%d\t%d\n", pos.left + lines.origin.x,
                      pos.top + lines.origin.y, pos.right + lines.origin.x, pos.bottom + lines.origin.y,
                      lines.windowVisible ? 1 : 0, control->IsEnabled() ? 1 : 0,
                      option && option->IsSelected() ? 1 : 0);
        lines.text += lines.prefix;
        AppendUtf8(lines.text, control->GetName().c_str());
        lines.text += numbers;
    } catch (...) {
        // A line that cannot be made is left out; the dump is for tests only.
        LogCurrentException(L"LayoutDump::AddLine");
    }
    return nullptr;
}

}  // namespace

bool Enabled() noexcept {
    return !DumpPath().empty();
}

void Write(HWND wnd, CControlUI* root) noexcept {
    if (!Enabled() || !wnd || !root) return;
    try {
        Lines lines{{}, {0, 0}, IsWindowVisible(wnd) != FALSE, {}};
        wchar_t className[256] = L"";
        GetClassNameW(wnd, className, static_cast<int>(std::size(className)));
        char handle[32];
        std::snprintf(handle, sizeof handle, "%08lx\t",
                      static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(wnd)));
        lines.prefix = handle;
        AppendUtf8(lines.prefix, className);
        lines.prefix += '\t';
        ClientToScreen(wnd, &lines.origin);
        // The block opens with the window's own line (no control name, the
        // window rectangle): a reader drops what it knew of the window's
        // controls there, so a control that went out of sight is gone.
        RECT window{};
        GetWindowRect(wnd, &window);
        char numbers[96];
        std::snprintf(numbers, sizeof numbers, "\t\t%ld %ld %ld %ld\t%d\t%d\t0\n", window.left, window.top,
                      window.right, window.bottom, lines.windowVisible ? 1 : 0, IsWindowEnabled(wnd) ? 1 : 0);
        lines.text = lines.prefix.substr(0, lines.prefix.size() - 1) + numbers;
        root->FindControl(AddLine, &lines, UIFIND_VISIBLE);
        const core::UniqueFile file(CreateFileW(DumpPath().c_str(), FILE_APPEND_DATA,
                                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                                FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) return;
        DWORD written = 0;
        (void)WriteFile(file.get(), lines.text.data(), static_cast<DWORD>(lines.text.size()), &written, nullptr);
    } catch (...) {
        LogCurrentException(L"LayoutDump::Write");  // this dump is left out
    }
}

}  // namespace DuiLib::LayoutDump

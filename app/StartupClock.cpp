#include "app/StartupClock.h"

#include "core/base/Handles.h"

#include <commctrl.h>

namespace {

// The value of an environment variable that names a kernel object, or
// false when it is not set (or too long to be one of the benchmark's).
bool ReadObjectName(const wchar_t* variable, wchar_t (&name)[MAX_PATH]) noexcept {
    const DWORD length = GetEnvironmentVariableW(variable, name, MAX_PATH);
    return length > 0 && length < MAX_PATH;
}

// The benchmark's mapping, opened on the first mark and kept for the run.
class StampsView {
public:
    StampsView() noexcept {
        wchar_t name[MAX_PATH] = {};
        if (!ReadObjectName(kStartupStampsVariable, name)) return;
        mapping_.reset(OpenFileMappingW(FILE_MAP_WRITE, FALSE, name));
        if (mapping_) view_.reset(MapViewOfFile(mapping_.get(), FILE_MAP_WRITE, 0, 0, sizeof(StartupStamps)));
    }

    void Mark(StartupMark mark) noexcept {
        if (!view_) return;
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        static_cast<StartupStamps*>(view_.get())->counter[static_cast<int>(mark)] = now.QuadPart;
    }

private:
    core::UniqueHandle mapping_;
    core::UniqueMappedView view_;
};

StampsView& Stamps() noexcept {
    static StampsView stamps;
    return stamps;
}

LRESULT CALLBACK FirstPaintProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                DWORD_PTR event) noexcept {
    const LRESULT result = DefSubclassProc(wnd, msg, wParam, lParam);
    if (msg == WM_PAINT) {
        MarkStartup(StartupMark::kPainted);
        const core::UniqueHandle painted(reinterpret_cast<HANDLE>(event));
        if (painted) SetEvent(painted.get());
        RemoveWindowSubclass(wnd, &FirstPaintProc, id);
    }
    return result;
}

}  // namespace

void MarkStartup(StartupMark mark) noexcept { Stamps().Mark(mark); }

void WatchFirstPaint(HWND wnd) noexcept {
    wchar_t name[MAX_PATH] = {};
    core::UniqueHandle event;
    if (ReadObjectName(kFirstPaintEventVariable, name)) event.reset(OpenEventW(EVENT_MODIFY_STATE, FALSE, name));
    if (!event && !ReadObjectName(kStartupStampsVariable, name)) return;
    if (SetWindowSubclass(wnd, &FirstPaintProc, 1, reinterpret_cast<DWORD_PTR>(event.get()))) (void)event.release();
}

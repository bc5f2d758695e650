// CPaintManagerUI: the bridge between one window and its control tree. It
// lays the tree out in the window's client area, paints it double-buffered,
// turns the window's mouse and keyboard messages into events for the control
// under the mouse (or the one that has the focus or the capture), keeps
// per-control timers, and delivers notifications to the window's notifiers.
//
// The static part is the library's process-wide state: module instance,
// skin folder, skin archive, DPI and the message loop.
//
// Each manager belongs to the thread that created its window. Controls
// removed while one of the manager's events runs are deleted when it ends.
#pragma once

#include "core/base/GdiHandles.h"
#include "duilib/AttributeList.h"
#include "duilib/ControlUI.h"
#include "duilib/DPI.h"

#include <cstdint>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace DuiLib {

namespace ResourceStore {
struct Archive;
}
class BuildBudget;
class COptionUI;
struct MenuCmd;

class DUILIB_API CPaintManagerUI {
public:
    CPaintManagerUI() noexcept;
    ~CPaintManagerUI();
    CPaintManagerUI(const CPaintManagerUI&) = delete;
    CPaintManagerUI& operator=(const CPaintManagerUI&) = delete;

    // --- process-wide ------------------------------------------------------
    static void SetInstance(HINSTANCE instance) noexcept;
    static HINSTANCE GetInstance() noexcept;
    static void SetSkinPath(const std::wstring& path) noexcept;  // folder of skin files when no archive is set
    static std::wstring GetSkinPath() noexcept;
    static void SetSkinExt(const std::wstring& ext) noexcept;
    static std::wstring GetSkinExt() noexcept;
    // Skin files and images are read by name from this zip archive (bytes
    // not copied: they must stay alive while set). Members enciphered with
    // the program's password are deciphered, plain members read as stored.
    // A damaged archive is refused: false, and no archive is in use.
    [[nodiscard]] static bool SetResourceZip(const void* data, unsigned size) noexcept;
    static const void* GetResourceZip() noexcept;
    static unsigned GetResourceZipSize() noexcept;
    // Reads a skin file or image by name (archive, else skin folder).
    [[nodiscard]] static bool LoadResourceFile(const std::wstring& name, std::string& bytes) noexcept;

    // --- this window's archive ----------------------------------------------
    // The archive current when a tree was last built for this manager
    // (CDialogBuilder::Create calls BindResourceZip, and undoes it when the
    // build fails) stays this window's source of skin files, includes and
    // images, whatever is current later; a manager without a built tree
    // reads the current archive. A build from another current archive
    // (another one, or the same bytes made current again) binds that one.
    void BindResourceZip() noexcept;
    // A skin file or image by name from this window's source, at most
    // `maxBytes` long.
    [[nodiscard]] bool LoadSkinFile(const std::wstring& name, std::string& bytes,
                                    uint64_t maxBytes = UINT64_MAX) const noexcept;
    // This window's source for ResourceStore; null while nothing is bound.
    const std::shared_ptr<const ResourceStore::Archive>* BoundZip() const noexcept {
        return zipBound_ ? &zip_ : nullptr;
    }
    // DPI of windows created from now on (96, 120, 144, 192).
    static void SetAllDPI(int dpi) noexcept;
    static int GetAllDPI() noexcept;
    // 0: DPI unaware, 1: system aware, 2: per-monitor aware.
    [[nodiscard]] static bool SetDPIAwareness(int awareness) noexcept;
    // Runs until WM_QUIT, giving the managers' filters the first look.
    static void MessageLoop() noexcept;
    // True when a message filter consumed the message.
    [[nodiscard]] static bool TranslateMessage(const MSG* msg) noexcept;
    // Releases the record a menu window sent with WM_MENUCLICK.
    static void DeletePtr(MenuCmd* cmd) noexcept;
    // The file the library appends its own failure lines to (the format of
    // core/base/Log.h). The library carries its own copy of core and so of the
    // log setting: the program hands it its log file.
    static void SetLogFile(const wchar_t* path) noexcept;
    // The library's own C++ runtime ends the process through std::terminate
    // when an exception finds no handler in the library; this installs that
    // runtime's terminate handler (the program gives the same one it set in
    // its own runtime) and returns the one it replaces.
    static std::terminate_handler SetTerminateHandler(std::terminate_handler handler) noexcept;
    // Ends the library's use of GDI+ and empties its image cache. Call it
    // once the program's windows are gone, before the program's entry
    // function returns (never from DllMain); painting afterwards starts
    // GDI+ again. Without it GDI+ stays up until the process ends.
    static void Shutdown() noexcept;
    // GDI objects and device contexts the library holds now (its own count:
    // see core/base/GdiHandles.h); for tests that look for leaks.
    static long GetLiveGdiObjects() noexcept;

    // --- per window --------------------------------------------------------
    void Init(HWND wnd) noexcept;
    HWND GetPaintWindow() const noexcept { return wnd_; }
    // A memory DC for measuring text (not for painting to the screen).
    HDC GetPaintDC() const noexcept { return measureDc_.get(); }
    CDPI* GetDPIObj() noexcept { return &dpi_; }
    const CDPI* GetDPIObj() const noexcept { return &dpi_; }
    void SetDPI(int dpi) noexcept;

    // Takes ownership of the tree and attaches it to this window; false (a
    // null root) takes nothing.
    [[nodiscard]] bool AttachDialog(CControlUI* root) noexcept;
    CControlUI* GetRoot() const noexcept { return root_; }
    // Lays the tree out now when anything changed (painting does it too).
    void UpdateLayout() noexcept;
    // A control's selected or enabled state changed: the layout dump of
    // tests (LayoutDump.h) is written again with the next paint.
    void NoteStateChange() noexcept { dumpDue_ = true; }

    // Window look from the skin (96-DPI values).
    void SetInitSize(int cx, int cy) noexcept { initSize_ = {cx, cy}; }
    SIZE GetInitSize() const noexcept { return dpi_.Scale(initSize_); }
    void SetCaptionRect(const RECT& rc) noexcept { caption_ = rc; }
    RECT GetCaptionRect() const noexcept { return dpi_.Scale(caption_); }
    void SetSizeBox(const RECT& rc) noexcept { sizeBox_ = rc; }
    RECT GetSizeBox() const noexcept { return dpi_.Scale(sizeBox_); }
    void SetMinInfo(int cx, int cy) noexcept { minInfo_ = {cx, cy}; }
    SIZE GetMinInfo() const noexcept { return dpi_.Scale(minInfo_); }
    void SetRoundCorner(int cx, int cy) noexcept;
    SIZE GetRoundCorner() const noexcept { return roundCorner_; }
    DWORD GetDefaultTextColor() const noexcept { return textColor_; }
    void SetDefaultTextColor(DWORD argb) noexcept { textColor_ = argb; }

    // Fonts by index; sizes in 96-DPI pixels. -1 or an unknown index is the
    // default. A font added to a manager with a window is made at once (the
    // others stay as they are); before Init, Init makes them all.
    void AddFont(int id, const std::wstring& face, int size, bool bold, bool underline, bool italic,
                 bool isDefault) noexcept;
    HFONT GetFont(int id) const noexcept;
    // Attribute lists applied to every control of a class, and named styles:
    // null when there is none, else valid until the name is given another.
    // While a build runs for this manager, the lists it declares are found
    // first and stay only when it succeeds.
    void AddDefaultAttributeList(const std::wstring& className, AttributeList list) noexcept;
    const AttributeList* GetDefaultAttributeList(const std::wstring& className) const noexcept;
    void AddStyle(const std::wstring& name, AttributeList list) noexcept;
    const AttributeList* GetStyle(const std::wstring& name) const noexcept;
    // Applies a list to the control, counted in the budget of the build
    // running for this manager (duilib/BuildBudget.h): once that build has
    // spent it, nothing is applied.
    void ApplyAttributeList(CControlUI& control, const AttributeList& list) noexcept;

    // Listeners.
    void AddNotifier(INotifyUI* notifier) noexcept;
    void RemoveNotifier(INotifyUI* notifier) noexcept;
    void AddPreMessageFilter(IMessageFilterUI* filter) noexcept;
    void RemovePreMessageFilter(IMessageFilterUI* filter) noexcept;

    // Delivers a notification: the sender's handlers, then every notifier.
    // `async` queues it for this window's thread (callable from any thread).
    void SendNotify(CControlUI* sender, const wchar_t* type, WPARAM wParam = 0, LPARAM lParam = 0,
                    bool async = false) noexcept;
    void SendNotify(TNotifyUI& msg, bool async = false) noexcept;

    // Lookup.
    CControlUI* FindControl(const std::wstring& name) const noexcept;
    CControlUI* FindControl(POINT pt) const noexcept;
    CControlUI* FindSubControlByName(CControlUI* parent, const std::wstring& name) const noexcept;

    // Focus, hover and capture.
    CControlUI* GetFocus() const noexcept { return focus_; }
    void SetFocus(CControlUI* control) noexcept;
    CControlUI* GetHotControl() const noexcept { return hot_; }

    // Timers of controls; they arrive as UIEVENT_TIMER with the id in wParam.
    [[nodiscard]] bool SetTimer(CControlUI* control, UINT id, UINT elapse) noexcept;
    // False when the control had no such timer.
    [[nodiscard]] bool KillTimer(CControlUI* control, UINT id) noexcept;

    void Invalidate(const RECT& rc) noexcept;
    void NeedUpdate() noexcept;

    // Option groups.
    void AddOptionGroup(const std::wstring& group, COptionUI* option) noexcept;
    void RemoveOptionGroup(const std::wstring& group, COptionUI* option) noexcept;
    std::vector<COptionUI*> GetOptionGroup(const std::wstring& group) const noexcept;

    // Bookkeeping of controls leaving the tree.
    void ReapObjects(CControlUI* control) noexcept;
    void DeleteWhenIdle(CControlUI* control) noexcept;
    void OnControlHidden(CControlUI* control) noexcept;

    // The window's messages; true when handled (result in `result`).
    [[nodiscard]] bool MessageHandler(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) noexcept;
    // The pre-message filters on their own.
    [[nodiscard]] bool PreMessageHandler(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) noexcept;

private:
    struct Timer {
        CControlUI* control;  // not owned
        UINT id;
        UINT_PTR windowId;
    };
    struct QueuedNotify {
        TNotifyUI msg;
        std::unique_ptr<CControlUI> standIn;  // replaces a sender deleted before delivery
    };
    struct Font {
        std::wstring face;
        int size = 12;
        bool bold = false, underline = false, italic = false;
        core::UniqueFont handle;
    };

    // Runs while the manager handles an event; deletes deferred controls at the end.
    class EventScope {
    public:
        explicit EventScope(CPaintManagerUI& m) noexcept : m_(m) { ++m_.eventDepth_; }
        ~EventScope();
        EventScope(const EventScope&) = delete;
        EventScope& operator=(const EventScope&) = delete;

    private:
        CPaintManagerUI& m_;
    };

    // A build running for this manager (CDialogBuilder): its budget, and the
    // lists it declared, which join the manager's when it succeeds.
    struct Build {
        BuildBudget* budget;  // not owned
        std::map<std::wstring, AttributeList> defaults;
        std::map<std::wstring, AttributeList> styles;
    };

    static void ForgetControl(CControlUI* control) noexcept;
    // After a failed build: the manager reads the current archive again.
    void UnbindResourceZip() noexcept;
    void MakeFont(Font& font) noexcept;
    void Deliver(TNotifyUI& msg) noexcept;
    void DeliverQueued() noexcept;
    void CreateFonts() noexcept;
    bool MakeOffscreen(HDC target, SIZE size) noexcept;
    void Paint(HDC target, const RECT& rcPaint) noexcept;
    void SetHot(CControlUI* control, POINT pt) noexcept;
    void SendEvent(CControlUI* target, int type, POINT pt, WPARAM wParam = 0, LPARAM lParam = 0) noexcept;
    bool IsInside(CControlUI* control, CControlUI* ancestor) const noexcept;

    // One handler per window message (MessageHandler dispatches).
    bool OnPaint(LRESULT& result) noexcept;
    bool OnPrintClient(HDC target, LRESULT& result) noexcept;
    bool OnSize() noexcept;
    bool OnTimer(WPARAM windowId, LRESULT& result) noexcept;
    bool OnMouseMove(WPARAM wParam, LPARAM lParam) noexcept;
    bool OnMouseLeave(LPARAM lParam) noexcept;
    bool OnButtonDown(int event, WPARAM wParam, LPARAM lParam) noexcept;
    bool OnButtonUp(WPARAM wParam, LPARAM lParam) noexcept;
    bool OnCaptureChanged(HWND newCapture) noexcept;
    bool OnRightButtonDown(WPARAM wParam, LPARAM lParam) noexcept;
    bool OnMouseWheel(WPARAM wParam, LPARAM lParam) noexcept;
    bool OnSetCursor(WPARAM wParam, LPARAM lParam, LRESULT& result) noexcept;
    bool OnKey(int event, WPARAM wParam, LPARAM lParam) noexcept;
    bool OnCommand(WPARAM wParam, LPARAM lParam, LRESULT& result) noexcept;
    bool OnEditColor(HDC dc, HWND native, LRESULT& result) noexcept;
    bool OnEndEdit(HWND native, LRESULT& result) noexcept;
    bool OnAsyncNotify(LRESULT& result) noexcept;

    HWND wnd_ = nullptr;  // not owned
    core::UniqueMemoryDc measureDc_;
    // The off-screen surface painting goes to: a DIB selected into a memory
    // DC (declared in the order they must be let go in reverse).
    core::UniqueBitmap offscreen_;
    core::UniqueMemoryDc offscreenDc_;
    std::optional<core::SelectedObject> offscreenSelection_;
    SIZE offscreenSize_{};
    CDPI dpi_;
    bool zipBound_ = false;
    std::shared_ptr<const ResourceStore::Archive> zip_;  // null: the skin folder
    CControlUI* root_ = nullptr;  // owned
    bool needUpdate_ = true;
    bool firstLayout_ = true;
    bool dumpDue_ = false;  // the layout dump waits for the next paint
    bool trackingLeave_ = false;
    SIZE initSize_{};
    RECT caption_{};
    RECT sizeBox_{};
    SIZE minInfo_{};
    SIZE roundCorner_{};
    DWORD textColor_ = 0xFF000000;
    std::map<int, Font> fonts_;
    int defaultFont_ = -1;
    core::UniqueFont fallbackFont_;
    std::map<std::wstring, AttributeList> defaults_;
    std::map<std::wstring, AttributeList> styles_;
    std::unique_ptr<Build> build_;  // while a build runs
    std::vector<INotifyUI*> notifiers_;         // not owned
    std::vector<IMessageFilterUI*> preFilters_;  // not owned
    std::map<std::wstring, std::vector<COptionUI*>> groups_;  // not owned
    std::vector<Timer> timers_;
    UINT_PTR nextTimerId_ = 0x10000;
    CControlUI* focus_ = nullptr;     // not owned
    CControlUI* hot_ = nullptr;       // not owned
    CControlUI* captured_ = nullptr;  // not owned
    int eventDepth_ = 0;
    std::vector<CControlUI*> deferred_;  // owned, deleted when the outer event ends
    mutable std::mutex queueLock_;
    std::deque<QueuedNotify> queue_;

    friend class CControlUI;
    friend class CDialogBuilder;
};

}  // namespace DuiLib

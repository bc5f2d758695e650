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

#include "core/GdiHandles.h"
#include "duilib/ControlUI.h"
#include "duilib/DPI.h"

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace DuiLib {

class COptionUI;
struct MenuCmd;

class DUILIB_API CPaintManagerUI {
public:
    CPaintManagerUI();
    ~CPaintManagerUI();
    CPaintManagerUI(const CPaintManagerUI&) = delete;
    CPaintManagerUI& operator=(const CPaintManagerUI&) = delete;

    // --- process-wide ------------------------------------------------------
    static void SetInstance(HINSTANCE instance);
    static HINSTANCE GetInstance();
    static void SetSkinPath(const std::wstring& path);  // folder of skin files when no archive is set
    static std::wstring GetSkinPath();
    static void SetSkinExt(const std::wstring& ext);
    static std::wstring GetSkinExt();
    // Skin files and images are read by name from this zip archive (bytes
    // not copied: they must stay alive while set). Members enciphered with
    // the program's password are deciphered, plain members read as stored.
    // A damaged archive is refused: false, and no archive is in use.
    static bool SetResourceZip(const void* data, unsigned size);
    static const void* GetResourceZip();
    static unsigned GetResourceZipSize();
    // Reads a skin file or image by name (archive, else skin folder).
    static bool LoadResourceFile(const std::wstring& name, std::string& bytes);
    // DPI of windows created from now on (96, 120, 144, 192).
    static void SetAllDPI(int dpi);
    static int GetAllDPI();
    // 0: DPI unaware, 1: system aware, 2: per-monitor aware.
    static bool SetDPIAwareness(int awareness);
    // Runs until WM_QUIT, giving the managers' filters the first look.
    static void MessageLoop();
    // True when a message filter consumed the message.
    static bool TranslateMessage(const MSG* msg);
    // Releases the record a menu window sent with WM_MENUCLICK.
    static void DeletePtr(MenuCmd* cmd);
    // Ends the library's use of GDI+ and empties its image cache. Call it
    // once the program's windows are gone, before the program's entry
    // function returns (never from DllMain); painting afterwards starts
    // GDI+ again. Without it GDI+ stays up until the process ends.
    static void Shutdown();
    // GDI objects and device contexts the library holds now (its own count:
    // see core/GdiHandles.h); for tests that look for leaks.
    static long GetLiveGdiObjects();

    // --- per window --------------------------------------------------------
    void Init(HWND wnd);
    HWND GetPaintWindow() const { return wnd_; }
    // A memory DC for measuring text (not for painting to the screen).
    HDC GetPaintDC() const { return measureDc_.get(); }
    CDPI* GetDPIObj() { return &dpi_; }
    const CDPI* GetDPIObj() const { return &dpi_; }
    void SetDPI(int dpi);

    // Takes ownership of the tree and attaches it to this window.
    bool AttachDialog(CControlUI* root);
    CControlUI* GetRoot() const { return root_; }
    // Lays the tree out now when anything changed (painting does it too).
    void UpdateLayout();

    // Window look from the skin (96-DPI values).
    void SetInitSize(int cx, int cy) { initSize_ = {cx, cy}; }
    SIZE GetInitSize() const { return dpi_.Scale(initSize_); }
    void SetCaptionRect(const RECT& rc) { caption_ = rc; }
    RECT GetCaptionRect() const { return dpi_.Scale(caption_); }
    void SetSizeBox(const RECT& rc) { sizeBox_ = rc; }
    RECT GetSizeBox() const { return dpi_.Scale(sizeBox_); }
    void SetMinInfo(int cx, int cy) { minInfo_ = {cx, cy}; }
    SIZE GetMinInfo() const { return dpi_.Scale(minInfo_); }
    void SetRoundCorner(int cx, int cy);
    SIZE GetRoundCorner() const { return roundCorner_; }
    DWORD GetDefaultTextColor() const { return textColor_; }
    void SetDefaultTextColor(DWORD argb) { textColor_ = argb; }

    // Fonts by index; sizes in 96-DPI pixels. -1 or an unknown index is the default.
    void AddFont(int id, const std::wstring& face, int size, bool bold, bool underline, bool italic,
                 bool isDefault);
    HFONT GetFont(int id) const;
    // Attribute lists applied to every control of a class, and named styles.
    void AddDefaultAttributeList(const std::wstring& className, const std::wstring& list);
    std::wstring GetDefaultAttributeList(const std::wstring& className) const;
    void AddStyle(const std::wstring& name, const std::wstring& list);
    std::wstring GetStyle(const std::wstring& name) const;

    // Listeners.
    void AddNotifier(INotifyUI* notifier);
    void RemoveNotifier(INotifyUI* notifier);
    void AddPreMessageFilter(IMessageFilterUI* filter);
    void RemovePreMessageFilter(IMessageFilterUI* filter);

    // Delivers a notification: the sender's handlers, then every notifier.
    // `async` queues it for this window's thread (callable from any thread).
    void SendNotify(CControlUI* sender, const wchar_t* type, WPARAM wParam = 0, LPARAM lParam = 0,
                    bool async = false);
    void SendNotify(TNotifyUI& msg, bool async = false);

    // Lookup.
    CControlUI* FindControl(const std::wstring& name) const;
    CControlUI* FindControl(POINT pt) const;
    CControlUI* FindSubControlByName(CControlUI* parent, const std::wstring& name) const;

    // Focus, hover and capture.
    CControlUI* GetFocus() const { return focus_; }
    void SetFocus(CControlUI* control);
    CControlUI* GetHotControl() const { return hot_; }

    // Timers of controls; they arrive as UIEVENT_TIMER with the id in wParam.
    bool SetTimer(CControlUI* control, UINT id, UINT elapse);
    bool KillTimer(CControlUI* control, UINT id);

    void Invalidate(const RECT& rc);
    void NeedUpdate();

    // Option groups.
    void AddOptionGroup(const std::wstring& group, COptionUI* option);
    void RemoveOptionGroup(const std::wstring& group, COptionUI* option);
    std::vector<COptionUI*> GetOptionGroup(const std::wstring& group) const;

    // Bookkeeping of controls leaving the tree.
    void ReapObjects(CControlUI* control);
    void DeleteWhenIdle(CControlUI* control);
    void OnControlHidden(CControlUI* control);

    // The window's messages; true when handled (result in `result`).
    bool MessageHandler(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
    // The pre-message filters on their own.
    bool PreMessageHandler(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);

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
        explicit EventScope(CPaintManagerUI& m) : m_(m) { ++m_.eventDepth_; }
        ~EventScope();
        EventScope(const EventScope&) = delete;
        EventScope& operator=(const EventScope&) = delete;

    private:
        CPaintManagerUI& m_;
    };

    static void ForgetControl(CControlUI* control);
    void Deliver(TNotifyUI& msg);
    void DeliverQueued();
    void CreateFonts();
    bool MakeOffscreen(HDC target, SIZE size);
    void Paint(HDC target, const RECT& rcPaint);
    void SetHot(CControlUI* control, POINT pt);
    void SendEvent(CControlUI* target, int type, POINT pt, WPARAM wParam = 0, LPARAM lParam = 0);
    bool IsInside(CControlUI* control, CControlUI* ancestor) const;

    // One handler per window message (MessageHandler dispatches).
    bool OnPaint(LRESULT& result);
    bool OnPrintClient(HDC target, LRESULT& result);
    bool OnSize();
    bool OnTimer(WPARAM windowId, LRESULT& result);
    bool OnMouseMove(WPARAM wParam, LPARAM lParam);
    bool OnMouseLeave(LPARAM lParam);
    bool OnButtonDown(int event, WPARAM wParam, LPARAM lParam);
    bool OnButtonUp(WPARAM wParam, LPARAM lParam);
    bool OnCaptureChanged(HWND newCapture);
    bool OnRightButtonDown(WPARAM wParam, LPARAM lParam);
    bool OnMouseWheel(WPARAM wParam, LPARAM lParam);
    bool OnSetCursor(WPARAM wParam, LPARAM lParam, LRESULT& result);
    bool OnKey(int event, WPARAM wParam, LPARAM lParam);
    bool OnCommand(WPARAM wParam, LPARAM lParam, LRESULT& result);
    bool OnEditColor(HDC dc, HWND native, LRESULT& result);
    bool OnEndEdit(HWND native, LRESULT& result);
    bool OnAsyncNotify(LRESULT& result);

    HWND wnd_ = nullptr;  // not owned
    core::UniqueMemoryDc measureDc_;
    // The off-screen surface painting goes to: a DIB selected into a memory
    // DC (declared in the order they must be let go in reverse).
    core::UniqueBitmap offscreen_;
    core::UniqueMemoryDc offscreenDc_;
    std::optional<core::SelectedObject> offscreenSelection_;
    SIZE offscreenSize_{};
    CDPI dpi_;
    CControlUI* root_ = nullptr;  // owned
    bool needUpdate_ = true;
    bool firstLayout_ = true;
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
    std::map<std::wstring, std::wstring> defaults_;
    std::map<std::wstring, std::wstring> styles_;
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
};

}  // namespace DuiLib

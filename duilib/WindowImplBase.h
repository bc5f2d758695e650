// WindowImplBase: the base of a skinned window. On creation it builds the
// skin file that GetSkinFile names (asking the window itself for unknown
// control classes), sizes the window as the skin says and calls Init; the
// paint manager then sends "windowinit" when the controls are first laid
// out. Messages go to the On* operations first, then to
// HandleCustomMessage, then to the paint manager. The non-client area is
// the skin's: the caption rectangle drags the window, the size box resizes
// it. Escape closes the window unless ResponseDefaultKeyEvent consumes it.
#pragma once

#include "duilib/PaintManagerUI.h"
#include "duilib/ShadowWnd.h"
#include "duilib/WindowWnd.h"

#include <memory>

namespace DuiLib {

enum UILIB_RESOURCETYPE {
    UILIB_FILE = 1,  // skin files in the skin folder
    UILIB_ZIP,       // skin files in the resource archive
};

class DUILIB_API WindowImplBase : public CWindowWnd,
                                  public INotifyUI,
                                  public IMessageFilterUI,
                                  public IDialogBuilderCallback,
                                  public IReloadControlText {
public:
    WindowImplBase() noexcept;

    const wchar_t* GetClass() const noexcept override;
    bool IsClass(const wchar_t* name) const noexcept override;
    UINT GetClassStyle() const noexcept override;
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) noexcept override;
    void OnFinalMessage(HWND wnd) noexcept override;
    ~WindowImplBase() override;

    // Where this window's skin file is read from.
    virtual UILIB_RESOURCETYPE GetResourceType() const noexcept;
    // Called once the skin is built, before the window is shown.
    virtual void Init() noexcept;
    virtual LRESULT OnClose(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) noexcept;
    virtual LRESULT OnDestroy(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) noexcept;
    virtual LRESULT OnNcActivate(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) noexcept;
    virtual LRESULT OnNcCalcSize(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) noexcept;
    virtual LRESULT OnNcPaint(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) noexcept;
    virtual LRESULT OnNcHitTest(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) noexcept;
    virtual LRESULT OnGetMinMaxInfo(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) noexcept;
    virtual LRESULT OnMouseWheel(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) noexcept;
    virtual LRESULT OnSize(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) noexcept;
    virtual LRESULT OnSysCommand(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) noexcept;
    virtual LRESULT OnCreate(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) noexcept;
    virtual LRESULT OnKeyDown(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) noexcept;
    virtual LRESULT OnKillFocus(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) noexcept;
    virtual LRESULT OnSetFocus(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) noexcept;
    virtual LRESULT OnLButtonDown(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) noexcept;
    virtual LRESULT OnLButtonUp(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) noexcept;
    virtual LRESULT OnMouseMove(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) noexcept;
    virtual LRESULT OnTimer(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) noexcept;
    virtual LRESULT HandleCustomMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) noexcept;
    virtual LRESULT OnDPIChanged(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) noexcept;
    // A string table other than the module's own resources; empty: none.
    virtual std::wstring GetStringTableFile() const noexcept;
    virtual std::wstring GetStringTableLang() const noexcept;
    // A text of the module's string table, empty when absent.
    virtual std::wstring LoadStringW(UINT id) const noexcept;
    virtual void OnClick(TNotifyUI& msg) noexcept;
    // Folder of the skin file inside the archive or skin folder (with a
    // trailing separator), empty for the top; and the skin file. Texts that
    // stay valid (literals): nothing to build, nothing that can fail.
    virtual const wchar_t* GetSkinFolder() noexcept;
    virtual const wchar_t* GetSkinFile() noexcept = 0;
    // Escape and Return pressed in the window; non-zero consumes the key.
    // By default Escape closes the window and Return does nothing.
    virtual LRESULT ResponseDefaultKeyEvent(WPARAM wParam) noexcept;

    void Notify(TNotifyUI& msg) noexcept override;
    LRESULT MessageHandler(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) noexcept override;
    CControlUI* CreateControl(const wchar_t* pstrClass) noexcept override;
    void ReloadControlText() noexcept override;

    // A soft shadow around the window (call before Create).
    void EnableShadow(bool enable = true) noexcept { shadowEnabled_ = enable; }
    bool IsShadowEnabled() const noexcept { return shadowEnabled_; }
    HWND GetShadowWindow() const noexcept { return shadow_ ? shadow_->GetHWND() : nullptr; }

    CPaintManagerUI& GetPaintManager() noexcept { return m_pm; }

    // Helpers acting on controls by name; false when there is no such control.
    [[nodiscard]] bool SetDlgItemTextW(const wchar_t* name, const std::wstring& text) noexcept;
    std::wstring GetDlgItemTextW(const wchar_t* name) noexcept;
    [[nodiscard]] bool CheckDlgButton(const wchar_t* name, bool check) noexcept;
    bool IsDlgButtonChecked(const wchar_t* name) noexcept;
    [[nodiscard]] bool EnableWindow(const wchar_t* name, bool enable) noexcept;
    using CWindowWnd::ShowWindow;
    [[nodiscard]] bool ShowWindow(const wchar_t* name, bool show) noexcept;
    [[nodiscard]] bool SetFocus(const wchar_t* name) noexcept;
    [[nodiscard]] bool SetControlBkImage(const wchar_t* name, const std::wstring& attr) noexcept;
    [[nodiscard]] bool SetSliderValue(const wchar_t* name, int value) noexcept;
    [[nodiscard]] bool SetProgressValue(const wchar_t* name, int value) noexcept;
    RECT GetControlRect(const wchar_t* name) noexcept;

protected:
    CPaintManagerUI m_pm;

private:
    bool shadowEnabled_ = false;
    std::unique_ptr<ShadowWnd> shadow_;
};

}  // namespace DuiLib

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
    WindowImplBase();

    const wchar_t* GetClass() const override;
    bool IsClass(const wchar_t* name) const override;
    UINT GetClassStyle() const override;
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void OnFinalMessage(HWND wnd) override;
    ~WindowImplBase() override;

    // Where this window's skin file is read from.
    virtual UILIB_RESOURCETYPE GetResourceType() const;
    // Called once the skin is built, before the window is shown.
    virtual void Init();
    virtual LRESULT OnClose(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnDestroy(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnNcActivate(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnNcCalcSize(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnNcPaint(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnNcHitTest(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnGetMinMaxInfo(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnMouseWheel(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnSize(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnSysCommand(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnCreate(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnKeyDown(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnKillFocus(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnSetFocus(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnLButtonDown(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnLButtonUp(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnMouseMove(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnTimer(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT HandleCustomMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnDPIChanged(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled);
    // A string table other than the module's own resources; empty: none.
    virtual std::wstring GetStringTableFile() const;
    virtual std::wstring GetStringTableLang() const;
    // A text of the module's string table, empty when absent.
    virtual std::wstring LoadStringW(UINT id) const;
    virtual void OnClick(TNotifyUI& msg);
    // Folder of the skin file inside the archive or skin folder (with a
    // trailing separator), empty for the top.
    virtual std::wstring GetSkinFolder();
    virtual std::wstring GetSkinFile() = 0;
    // Escape and Return pressed in the window; non-zero consumes the key.
    // By default Escape closes the window and Return does nothing.
    virtual LRESULT ResponseDefaultKeyEvent(WPARAM wParam);

    void Notify(TNotifyUI& msg) override;
    LRESULT MessageHandler(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;
    CControlUI* CreateControl(const wchar_t* pstrClass) override;
    void ReloadControlText() override;

    // A soft shadow around the window (call before Create).
    void EnableShadow(bool enable = true) { shadowEnabled_ = enable; }
    bool IsShadowEnabled() const { return shadowEnabled_; }
    HWND GetShadowWindow() const { return shadow_ ? shadow_->GetHWND() : nullptr; }

    CPaintManagerUI& GetPaintManager() { return m_pm; }

    // Helpers acting on controls by name; false when there is no such control.
    bool SetDlgItemTextW(const wchar_t* name, const std::wstring& text);
    std::wstring GetDlgItemTextW(const wchar_t* name);
    bool CheckDlgButton(const wchar_t* name, bool check);
    bool IsDlgButtonChecked(const wchar_t* name);
    bool EnableWindow(const wchar_t* name, bool enable);
    using CWindowWnd::ShowWindow;
    bool ShowWindow(const wchar_t* name, bool show);
    bool SetFocus(const wchar_t* name);
    bool SetControlBkImage(const wchar_t* name, const std::wstring& attr);
    bool SetSliderValue(const wchar_t* name, int value);
    bool SetProgressValue(const wchar_t* name, int value);
    RECT GetControlRect(const wchar_t* name);

protected:
    CPaintManagerUI m_pm;

private:
    bool shadowEnabled_ = false;
    std::unique_ptr<ShadowWnd> shadow_;
};

}  // namespace DuiLib

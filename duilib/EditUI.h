// CEditUI: a one-line text field. While it has the focus a native EDIT
// window covers it and takes the typing; user changes raise "textchanged",
// the Return key "return", and leaving the field "killfocus". SetText from
// code raises nothing.
#pragma once

#include "core/base/GdiHandles.h"
#include "duilib/LabelUI.h"

namespace DuiLib {

class DUILIB_API CEditUI : public CLabelUI {
public:
    CEditUI() noexcept;
    ~CEditUI() override;
    const wchar_t* GetClass() const noexcept override;
    void* GetInterface(const wchar_t* name) noexcept override;

    void SetText(const std::wstring& text) noexcept override;
    void SetMaxChar(int count) noexcept;
    int GetMaxChar() const noexcept { return maxChar_; }
    void SetReadOnly(bool readOnly) noexcept;
    bool IsReadOnly() const noexcept { return readOnly_; }
    void SetPasswordMode(bool password) noexcept { password_ = password; }
    void SetNumberOnly(bool numberOnly) noexcept { numberOnly_ = numberOnly; }
    // The native window while editing, else null.
    HWND GetNativeWindow() const noexcept { return native_; }

    // Called by the paint manager for the native window's messages.
    void OnNativeTextChanged() noexcept;
    void EndEdit() noexcept;
    LRESULT OnNativeColor(HDC dc) noexcept;

    void SetEnabled(bool enabled = true) noexcept override;
    void SetVisible(bool visible = true) noexcept override;
    void SetInternVisible(bool visible = true) noexcept override;
    void SetPos(RECT rc) noexcept override;
    void SetAttribute(const std::wstring& name, const std::wstring& value) noexcept override;
    void DoEvent(TEventUI& event) noexcept override;

protected:
    void PaintText(HDC dc) noexcept override;

private:
    void BeginEdit() noexcept;
    RECT NativeRect() const noexcept;
    static LRESULT CALLBACK NativeProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) noexcept;

    HWND native_ = nullptr;  // owned while editing
    WNDPROC nativeProc_ = nullptr;
    core::UniqueBrush nativeBrush_;
    bool settingText_ = false;
    int maxChar_ = 255;
    bool readOnly_ = false;
    bool password_ = false;
    bool numberOnly_ = false;
    DWORD nativeBkColor_ = 0xFFFFFFFF;
    std::wstring prompt_;
    DWORD promptColor_ = 0xFFA0A0A0;
};

}  // namespace DuiLib

// CEditUI: a one-line text field. While it has the focus a native EDIT
// window covers it and takes the typing; user changes raise "textchanged",
// the Return key "return", and leaving the field "killfocus". SetText from
// code raises nothing.
#pragma once

#include "core/GdiHandles.h"
#include "duilib/LabelUI.h"

namespace DuiLib {

class DUILIB_API CEditUI : public CLabelUI {
public:
    CEditUI();
    ~CEditUI() override;
    std::wstring GetClass() const override;
    void* GetInterface(const wchar_t* name) override;

    void SetText(const std::wstring& text) override;
    void SetMaxChar(int count);
    int GetMaxChar() const { return maxChar_; }
    void SetReadOnly(bool readOnly);
    bool IsReadOnly() const { return readOnly_; }
    void SetPasswordMode(bool password) { password_ = password; }
    void SetNumberOnly(bool numberOnly) { numberOnly_ = numberOnly; }
    // The native window while editing, else null.
    HWND GetNativeWindow() const { return native_; }

    // Called by the paint manager for the native window's messages.
    void OnNativeTextChanged();
    void EndEdit();
    LRESULT OnNativeColor(HDC dc);

    void SetEnabled(bool enabled = true) override;
    void SetVisible(bool visible = true) override;
    void SetInternVisible(bool visible = true) override;
    void SetPos(RECT rc) override;
    void SetAttribute(const std::wstring& name, const std::wstring& value) override;
    void DoEvent(TEventUI& event) override;

protected:
    void PaintText(HDC dc) override;

private:
    void BeginEdit();
    RECT NativeRect() const;
    static LRESULT CALLBACK NativeProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);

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

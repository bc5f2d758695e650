// Drives skinned windows of the library with window messages.
#pragma once

#include "duilib/UIlib.h"

#include <functional>
#include <string>
#include <vector>

namespace duitest {

// Points the library at the test skins (no archive) at 96 DPI.
void UseTestSkins();

// Handles every message waiting for this thread's windows.
void Pump();

// A window with a test skin that records its notifications as "type:name".
class TestWindow : public DuiLib::WindowImplBase {
public:
    explicit TestWindow(std::wstring skin) : skin_(std::move(skin)) {}
    const wchar_t* GetWindowClassName() const noexcept override { return L"DuiLibTestWnd"; }
    const wchar_t* GetSkinFile() noexcept override { return skin_.c_str(); }
    void Init() noexcept override { ++initCalls; }
    void Notify(DuiLib::TNotifyUI& msg) noexcept override;
    DuiLib::CControlUI* CreateControl(const wchar_t* className) noexcept override {
        return factory ? factory(className) : nullptr;
    }
    LRESULT ResponseDefaultKeyEvent(WPARAM key) noexcept override {
        if (consumeEscape && key == VK_ESCAPE) return TRUE;
        return WindowImplBase::ResponseDefaultKeyEvent(key);
    }

    // Creates the window visible at (0, 0) and lets it paint once.
    HWND Open();
    DuiLib::CControlUI* Find(const wchar_t* name) { return m_pm.FindControl(name); }
    template <typename T>
    T* Find(const wchar_t* name, const wchar_t* kind) {
        DuiLib::CControlUI* c = Find(name);
        return c ? static_cast<T*>(c->GetInterface(kind)) : nullptr;
    }

    std::vector<std::wstring> log;
    std::function<void(DuiLib::TNotifyUI&)> onNotify;
    std::function<DuiLib::CControlUI*(const wchar_t*)> factory;
    bool consumeEscape = false;
    int initCalls = 0;

private:
    std::wstring skin_;
};

POINT Centre(const DuiLib::CControlUI* control);
void Click(HWND wnd, POINT pt);
void Click(HWND wnd, const DuiLib::CControlUI* control);
void MouseMove(HWND wnd, POINT pt);

}  // namespace duitest

// CMenuWnd: a skinned pop-up menu. Init builds the menu skin (items are
// "MenuElement" controls), places the menu at a screen point and shows it;
// items named in the check map handed to the global context-menu observer
// with a non-null value show as checked;
// choosing an item sends the owner window WM_MENUCLICK (WM_USER + 121) with
// a MenuCmd* in wParam, which the owner releases with
// CPaintManagerUI::DeletePtr, and closes the menu. Escape or a click
// elsewhere closes it without a choice. The creator deletes the object.
#pragma once

#include "duilib/ButtonUI.h"
#include "duilib/PaintManagerUI.h"
#include "duilib/WindowWnd.h"

#include <map>

namespace DuiLib {

struct MenuCmd {
    std::wstring name;
    std::wstring userData;
    std::wstring text;
};

// Which corner of the menu lies at the point given to Init.
enum MenuAlignment : DWORD {
    eMenuAlignment_Left = 1 << 1,
    eMenuAlignment_Top = 1 << 2,
    eMenuAlignment_Right = 1 << 3,
    eMenuAlignment_Bottom = 1 << 4,
};

// Values by name (not owned by the map).
class DUILIB_API CStdStringPtrMap {
public:
    // False when the entry could not be stored.
    [[nodiscard]] bool Set(const std::wstring& key, void* value) noexcept;
    void* Find(const std::wstring& key) const noexcept;
    // False when there was no such entry.
    [[nodiscard]] bool Remove(const std::wstring& key) noexcept { return items_.erase(key) > 0; }
    void RemoveAll() noexcept { items_.clear(); }
    int GetSize() const noexcept { return static_cast<int>(items_.size()); }

private:
    std::map<std::wstring, void*> items_;
};

// What every menu opened from now on of this process consults.
class DUILIB_API ContextMenuObserver {
public:
    // The map of check states (not owned; null for none).
    void SetMenuCheckInfo(CStdStringPtrMap* info) noexcept;
    // Whether the item of that name is checked.
    bool IsChecked(const std::wstring& name) const noexcept;

private:
    CStdStringPtrMap* checks_ = nullptr;
};

class DUILIB_API CMenuElementUI : public CButtonUI {
public:
    CMenuElementUI() noexcept;
    const wchar_t* GetClass() const noexcept override;
    void* GetInterface(const wchar_t* name) noexcept override;
    bool IsChecked() const noexcept { return checked_; }
    void SetChecked(bool checked) noexcept;
    void SetAttribute(const std::wstring& name, const std::wstring& value) noexcept override;

protected:
    void PaintStatusImage(HDC dc) noexcept override;

private:
    bool checked_ = false;
    std::wstring checkImage_;
};

class DUILIB_API CMenuWnd : public CWindowWnd, public INotifyUI {
public:
    CMenuWnd() noexcept;
    ~CMenuWnd() override;

    static ContextMenuObserver& GetGlobalContextMenuObserver() noexcept;

    // False when the skin cannot be built or the window not made.
    [[nodiscard]] bool Init(const std::wstring& skinFile, POINT screenPoint, CPaintManagerUI* ownerManager,
              DWORD alignment = eMenuAlignment_Left | eMenuAlignment_Top) noexcept;

    const wchar_t* GetWindowClassName() const noexcept override;
    UINT GetClassStyle() const noexcept override;
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) noexcept override;
    void Notify(TNotifyUI& msg) noexcept override;

    CPaintManagerUI& GetPaintManager() noexcept { return pm_; }

private:
    void MarkChecked(CControlUI* control) noexcept;

    CPaintManagerUI pm_;
    HWND owner_ = nullptr;  // not owned
    std::wstring skinFile_;
    POINT point_{};
    DWORD alignment_ = 0;
};

}  // namespace DuiLib

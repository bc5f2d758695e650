// CScrollBarUI: the vertical scroll bar of a scrolling container, a thin
// track with a thumb that the mouse drags. Owned by its container.
#pragma once

#include "duilib/ControlUI.h"

namespace DuiLib {

class CContainerUI;

class DUILIB_API CScrollBarUI : public CControlUI {
public:
    explicit CScrollBarUI(CContainerUI* owner) noexcept;
    const wchar_t* GetClass() const noexcept override;
    void* GetInterface(const wchar_t* name) noexcept override;

    int GetScrollPos() const noexcept { return pos_; }
    int GetScrollRange() const noexcept { return range_; }
    void SetScrollRange(int range, int page) noexcept;
    void SetScrollPos(int pos) noexcept;

    void SetAttribute(const std::wstring& name, const std::wstring& value) noexcept override;
    void DoEvent(TEventUI& event) noexcept override;

protected:
    void PaintStatusImage(HDC dc) noexcept override;

private:
    RECT ThumbRect() const noexcept;

    CContainerUI* owner_;  // not owned
    int range_ = 0;        // largest scroll position
    int page_ = 0;         // visible length
    int pos_ = 0;
    bool hot_ = false;
    bool dragging_ = false;
    int dragStartY_ = 0;
    int dragStartPos_ = 0;
    DWORD thumbColor_ = 0x40000000;
    DWORD thumbHotColor_ = 0x80000000;
    std::wstring thumbImage_;
};

}  // namespace DuiLib

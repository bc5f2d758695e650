/*
 * Maps enter and leave to the hot flag plus a repaint, and set-cursor to the hand. Returns false
 * on other events for the caller to handle.
 */
#include "duilib/Hover.h"

#include "duilib/ControlUI.h"

namespace DuiLib::Hover {

bool Track(CControlUI& control, const TEventUI& event, bool& hot) noexcept {
    switch (event.Type) {
    case UIEVENT_MOUSEENTER:
    case UIEVENT_MOUSELEAVE:
        hot = event.Type == UIEVENT_MOUSEENTER;
        control.Invalidate();
        return true;
    case UIEVENT_SETCURSOR:
        ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
        return true;
    default:
        return false;
    }
}

}  // namespace DuiLib::Hover

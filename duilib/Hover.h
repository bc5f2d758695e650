// Hover and cursor of the controls that act on a press or a drag (buttons,
// and everything built on them, and sliders), in one place so that they
// answer the mouse alike: entering and leaving set the control's hot flag and
// repaint it, and over it the cursor is the hand.
#pragma once

#include "duilib/UIDefs.h"

namespace DuiLib::Hover {

// Handles `event` when it is one of these; true when it was.
bool Track(CControlUI& control, const TEventUI& event, bool& hot) noexcept;

}  // namespace DuiLib::Hover

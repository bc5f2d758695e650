// Who deletes a window object of the program; MyBaseWindow.h writes down the
// rule. A guarded base (GuardedWindow.h, GuardedPopup.h) takes it from the
// deriving class.
#pragma once

enum class WindowOwner {
    kCreator,  // its creator: a std::unique_ptr or a member; the window never deletes it
    kWindow,   // the window, with its final message, once Create has succeeded
};

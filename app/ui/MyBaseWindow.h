// MyBaseWindow: the base of the main window and of every dialog. It names
// the window class "SnipveraDlg", asks the library for its shadow when the
// setting EnableShadow is on, gives the skin's "DlgFrame" its border from
// the setting ShowDlgBorder, and calls InitWindow once the controls exist.
//
// Handlers: CGuardedWindow (GuardedWindow.h) implements every library hook
// once, around a protected virtual that may throw; a window overrides those
// (InitWindow, OnClickControl, OnNotify, OnOtherMessage, ...) and writes no
// guard of its own. Clicks reach OnClickControl; a window that wants other
// notifications overrides OnNotify and passes the rest on to
// MyBaseWindow::OnNotify.
//
// Lifetime, one rule for every window object of the program:
// - A window object is owned by its creator (a std::unique_ptr or a member)
//   and never deletes itself, unless its class passes WindowOwner::kWindow
//   to its base: the main window, the about, login and referral dialogs and
//   the user panel.
// - Such a window deletes itself with its final message. Its creator makes
//   it in a std::unique_ptr and lets go of it only once Create has
//   succeeded; after that it touches the object only until messages are
//   dispatched: ShowModal (which survives the deletion) or the message loop
//   is the last thing it does with it. RunSelfDeletingDialog does this for
//   a modal dialog.
// - A Create that fails, wherever it fails (the window class cannot be
//   registered, the window cannot be made, its skin cannot be built), leaves
//   the object to its creator in both models: the window never took it, and
//   the creator's std::unique_ptr frees it.
//
// Every dialog is shown the same way: Create(owner, "", kDialogStyle, 0, 0,
// 0, 0, 0) (the skin gives the size), CenterWindow, ShowModal, read the
// result; then its creator deletes it, or it has deleted itself.
#pragma once

#include "app/ui/GuardedWindow.h"

#include <memory>

inline constexpr DWORD kDialogStyle =
    WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU;
static_assert(kDialogStyle == 0x96C80000, "the dialogs' window style");

// The window class of the dialogs, and its class style.
inline constexpr wchar_t kDialogClassName[] = L"SnipveraDlg";
inline constexpr UINT kDialogClassStyle = CS_SAVEBITS | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
static_assert(kDialogClassStyle == 0x80B, "the dialogs' class style");

class MyBaseWindow : public CGuardedWindow {
public:
    // `name`: the deriving class's name for the log (a literal).
    explicit MyBaseWindow(const wchar_t* name, WindowOwner owner = WindowOwner::kCreator);
    ~MyBaseWindow() override;

    const wchar_t* GetWindowClassName() const noexcept override;
    UINT GetClassStyle() const noexcept override;

    // Gives the client area width x height (96-DPI values, scaled by the
    // window's DPI), applies it with SetWindowPos(flags) at 0, 0 and centres
    // the window. Nothing changes when the sizes cannot be worked out.
    void ResizeClientDpi(int width, int height, UINT flags) noexcept;

protected:
    // Destroys the window.
    LRESULT OnCloseWindow(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;
    // "windowinit": the frame's border, then InitWindow; clicks go to
    // OnClickControl.
    void OnNotify(DuiLib::TNotifyUI& msg) override;
    // Fills the controls; runs on "windowinit".
    virtual void InitWindow(DuiLib::TNotifyUI& msg);
};

// Shows `dialog`, whose class passes WindowOwner::kWindow, modally over
// `owner`: Create, CenterWindow, ShowModal. A dialog whose Create fails is
// freed here; one that was made deletes itself when it closes.
void RunSelfDeletingDialog(std::unique_ptr<MyBaseWindow> dialog, HWND owner) noexcept;

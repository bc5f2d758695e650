// Shared definitions of the DuiLib user-interface library (duikitu.dll):
// the export macro, the event and notification records that travel between
// controls, the paint manager and the windows, and the library's private
// window messages.
#pragma once

#include <windows.h>

#include <string>

#ifdef DUILIB_EXPORTS
#define DUILIB_API __declspec(dllexport)
#else
#define DUILIB_API __declspec(dllimport)
#endif

namespace DuiLib {

class CControlUI;
class CPaintManagerUI;

// A Win32 input message decoded once for the control tree.
enum EventType {
    UIEVENT_MOUSEMOVE = 1,
    UIEVENT_MOUSELEAVE,
    UIEVENT_MOUSEENTER,
    UIEVENT_BUTTONDOWN,
    UIEVENT_BUTTONUP,
    UIEVENT_DBLCLICK,
    UIEVENT_RBUTTONDOWN,
    UIEVENT_SCROLLWHEEL,
    UIEVENT_KEYDOWN,
    UIEVENT_CHAR,
    UIEVENT_SETFOCUS,
    UIEVENT_KILLFOCUS,
    UIEVENT_TIMER,
    UIEVENT_SETCURSOR,
};

struct TEventUI {
    int Type = 0;
    CControlUI* pSender = nullptr;  // the control the event was aimed at (not owned)
    DWORD dwTimestamp = 0;
    POINT ptMouse{};                // client coordinates of the paint window
    wchar_t chKey = 0;
    WORD wKeyState = 0;
    WPARAM wParam = 0;              // timer id for UIEVENT_TIMER, wheel delta for UIEVENT_SCROLLWHEEL
    LPARAM lParam = 0;
};

// What a control tells the windows that listen to its manager.
struct TNotifyUI {
    std::wstring sType;
    CControlUI* pSender = nullptr;  // not owned; valid during the Notify call
    DWORD dwTimestamp = 0;
    POINT ptMouse{};
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

// Notification type texts.
inline constexpr wchar_t DUI_MSGTYPE_WINDOWINIT[] = L"windowinit";
inline constexpr wchar_t DUI_MSGTYPE_CLICK[] = L"click";
inline constexpr wchar_t DUI_MSGTYPE_SELECTCHANGED[] = L"selectchanged";
inline constexpr wchar_t DUI_MSGTYPE_ITEMCLICK[] = L"itemclick";
inline constexpr wchar_t DUI_MSGTYPE_ITEMSELECT[] = L"itemselect";
inline constexpr wchar_t DUI_MSGTYPE_TABSELECT[] = L"tabselect";
inline constexpr wchar_t DUI_MSGTYPE_TEXTCHANGED[] = L"textchanged";
inline constexpr wchar_t DUI_MSGTYPE_VALUECHANGED[] = L"valuechanged";
inline constexpr wchar_t DUI_MSGTYPE_RETURN[] = L"return";
inline constexpr wchar_t DUI_MSGTYPE_KILLFOCUS[] = L"killfocus";

// The menu window reports the chosen item to its owner window with this
// message; wParam is a MenuCmd* that the owner releases with
// CPaintManagerUI::DeletePtr.
inline constexpr UINT WM_MENUCLICK = WM_USER + 121;

// Private messages of the library's own windows.
inline constexpr UINT WM_DUI_ASYNCNOTIFY = WM_APP + 0x3A0;
inline constexpr UINT WM_DUI_ENDEDIT = WM_APP + 0x3A1;

// Interfaces of the window side. The library calls them, and every other
// overridable function of its classes, as noexcept: an exception cannot
// travel between the program's module and the library's (each carries its
// own runtime), so an override catches what its body may throw (the
// program's windows through RunHandler, app/ui/HandlerGuard.h).
class DUILIB_API INotifyUI {
public:
    virtual void Notify(TNotifyUI& msg) noexcept = 0;

protected:
    ~INotifyUI() = default;
};

// Sees a window's messages before its controls do; a filter that sets
// bHandled consumes the message and its result is returned.
class DUILIB_API IMessageFilterUI {
public:
    virtual LRESULT MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) noexcept = 0;

protected:
    ~IMessageFilterUI() = default;
};

// Lets a window make its own controls for class names of its skin; null
// means "the builder makes its standard control". The builder owns what it
// is given.
class DUILIB_API IDialogBuilderCallback {
public:
    virtual CControlUI* CreateControl(const wchar_t* pstrClass) noexcept = 0;

protected:
    ~IDialogBuilderCallback() = default;
};

// A window that can fill its control texts again (after a language change).
class DUILIB_API IReloadControlText {
public:
    virtual void ReloadControlText() noexcept = 0;

protected:
    ~IReloadControlText() = default;
};

}  // namespace DuiLib

/*
 * Runs the account drop-down panel. WM_CREATE builds its skin on its own paint manager, sizes it
 * and keeps it on the monitor's work area. The window-init notification then fills in the head
 * picture and name from a copy of the user session. Clicks are passed on to the owner control's
 * paint manager and the panel closes. A selection, Escape or a lost focus also close it.
 */
#include "app/online/FloatWnd.h"

#include "core/base/GdiHandles.h"
#include "core/picture/ImageLoad.h"
#include "services/RemoteConfig.h"
#include "services/UserSession.h"

#include <algorithm>
#include <cmath>

using DuiLib::CControlUI;

namespace {

// Used as both the width and the height of the rounded corners.
constexpr int kCornerSize = 3;
constexpr int kNameFont = 5;
// A name up to this wide (96 DPI) fits the panel; a longer one is cut to
// the characters that kShortNameWidth holds.
constexpr int kNameWidth = 100;
constexpr double kShortNameWidth = 90.0;

}  // namespace

CFloatWnd::CFloatWnd() : CGuardedPopup(L"CFloatWnd", WindowOwner::kWindow) {}

LRESULT CFloatWnd::RouteMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE:
        return OnCreate();
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE) Close(1);
        return 0;
    case WM_MOUSEWHEEL:
        return 0;
    case WM_CLOSE:
        DestroyWindow(wnd_);
        return 0;
    case WM_KILLFOCUS:
        CloseOnDeactivate(reinterpret_cast<HWND>(wParam));
        return 0;
    default:
        break;
    }
    // The paint manager also gives the window its round corners on WM_SIZE.
    LRESULT result = 0;
    // Messages not handled above go first to the paint manager and then to the base popup.
    if (paintManager.MessageHandler(msg, wParam, lParam, result)) return result;
    return CGuardedPopup::RouteMessage(msg, wParam, lParam);
}

void CFloatWnd::CloseOnDeactivate(HWND gaining) noexcept {
    // WM_KILLFOCUS carries the window that gains the focus. The close is posted, not done inside
    // the focus change, and a focus moving within this window keeps it open.
    if (gaining != wnd_) PostMessageW(wnd_, WM_CLOSE, 0, 0);
}

LRESULT CFloatWnd::OnCreate() {
    paintManager.Init(wnd_);
    DuiLib::CDialogBuilder builder;
    CControlUI* root = builder.Create(L"userpanel.xml", nullptr, &paintManager);
    // Returning -1 from WM_CREATE makes window creation fail, so a skin that does not attach
    // leaves no panel.
    if (!paintManager.AttachDialog(root)) return -1;
    paintManager.AddNotifier(this);
    paintManager.SetRoundCorner(kCornerSize, kCornerSize);

    const SIZE size = paintManager.GetInitSize();
    if (size.cx > 0 && size.cy > 0) {
        // The skin's initial size is used only when both sides are positive. Otherwise the window
        // keeps the size it was created with.
        SetWindowPos(wnd_, nullptr, 0, 0, size.cx, size.cy, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
    }
    RECT window;
    GetWindowRect(wnd_, &window);
    const int w = window.right - window.left, h = window.bottom - window.top;
    RECT r{anchorX, anchorY, anchorX + w, anchorY + h};
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    GetMonitorInfoW(MonitorFromWindow(wnd_, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT& work = monitor.rcWork;
    // A panel that runs past the work area is moved back inside it, unless it is too large to fit.
    // For example, work bottom 1040, anchorY 900 and h 300 give a bottom of 1200, so the panel
    // moves up 160 to top 740. A taller panel gets top 0 instead. Only left and top are used,
    // because of SWP_NOSIZE.
    if (r.bottom > work.bottom) {
        if (h < work.bottom - work.top) OffsetRect(&r, 0, work.bottom - r.bottom);
        else r.top = 0;
    }
    if (r.right > work.right) {
        if (w < work.right - work.left) OffsetRect(&r, work.right - r.right, 0);
        else r.left = 0;
    }
    SetWindowPos(wnd_, nullptr, r.left, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return 0;
}

void CFloatWnd::OnNotify(DuiLib::TNotifyUI& msg) {
    if (msg.sType == DuiLib::DUI_MSGTYPE_WINDOWINIT) {
        FillUserInfo();
    } else if (msg.sType == DuiLib::DUI_MSGTYPE_ITEMSELECT) {
        Close(1);
    } else if (msg.sType == DuiLib::DUI_MSGTYPE_ITEMCLICK) {
        // Without an owner control the click is dropped and the panel stays open.
        if (!ownerControl) return;
        // An item click closes the panel before forwarding. A button click below forwards first
        // and then closes.
        Close(1);
        Forward(msg);
    } else if (msg.sType == DuiLib::DUI_MSGTYPE_CLICK) {
        if (!ownerControl) return;
        Forward(msg);
        Close(1);
    }
}

void CFloatWnd::Forward(DuiLib::TNotifyUI& msg) {
    // Delivered after the panel is gone: the sender then arrives as a
    // stand-in with the same name.
    if (DuiLib::CPaintManagerUI* owner = ownerControl->GetManager()) owner->SendNotify(msg, true);
}

void CFloatWnd::FillUserInfo() {
    const UserSession session = CopyUserSession();
    if (CControlUI* face = paintManager.FindControl(L"userFace"); face && !session.headImagePath.empty()) {
        ShowHeadPicture(*face, session.headImagePath);
    }
    if (CControlUI* name = paintManager.FindControl(L"userName")) name->SetText(EllipsizeName(session.user));
    // The panel takes the focus only when ActivityBind is nonzero.
    ShowWindow(true, ActivityBind != 0);
}

void CFloatWnd::ShowHeadPicture(CControlUI& face, const std::wstring& path) {
    // Only a file the download could have written: anything larger is not
    // the head picture.
    WIN32_FILE_ATTRIBUTE_DATA file{};
    // A file of 4 GiB or more has nFileSizeHigh set, so it is turned away together with files
    // above kMaxHeadPictureBytes.
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &file) || file.nFileSizeHigh != 0 ||
        file.nFileSizeLow > kMaxHeadPictureBytes) {
        return;
    }
    const DuiLib::CDPI* dpi = paintManager.GetDPIObj();
    // The box is the control's fixed size in DPI-scaled pixels, so the bitmap is made for the
    // screen's pixels.
    const int boxWidth = dpi->Scale(face.GetFixedWidth());
    const int boxHeight = dpi->Scale(face.GetFixedHeight());
    HBITMAP decoded = nullptr;
    int width = 0;
    int height = 0;
    if (!LoadHBitmapFileFit(path.c_str(), boxWidth, boxHeight, &decoded, &width, &height)) return;
    core::UniqueBitmap bitmap(decoded);
    if (width <= 0 || height <= 0) return;
    // The whole box, proportions kept: a smaller picture is drawn larger.
    const double scale = std::min(double(boxWidth) / width, double(boxHeight) / height);
    const LONG w = std::lround(width * scale);
    const LONG h = std::lround(height * scale);
    const LONG left = (boxWidth - w) / 2;
    const LONG top = (boxHeight - h) / 2;
    // Clearing the background image leaves only the decoded bitmap showing. release() keeps the
    // guard from deleting the handle that is given to `face`.
    face.SetBkImage(L"");
    face.SetBitmap(bitmap.release(), RECT{left, top, left + w, top + h});
}

std::wstring CFloatWnd::EllipsizeName(const std::wstring& name) {
    HDC dc = paintManager.GetPaintDC();
    SIZE extent{};
    int width = 0;
    if (dc) {
        // The font is selected only while the name is measured. The extent is then scaled back to
        // 96 DPI units, the units kNameWidth uses.
        core::SelectedObject font(dc, paintManager.GetFont(kNameFont));
        if (GetTextExtentPoint32W(dc, name.c_str(), static_cast<int>(name.size()), &extent)) {
            width = paintManager.GetDPIObj()->ScaleBack(extent.cx);
        }
    }
    // With no DC or a failed measurement the width stays 0, so the name is kept whole.
    return EllipsizeToWidth(name, width);
}

std::wstring CFloatWnd::EllipsizeToWidth(const std::wstring& name, int width) {
    if (width <= kNameWidth) return name;
    // For example, a name of 20 characters that is 200 units wide keeps 90 / 200 × 20 = 9
    // characters, then "...". The count is truncated, not rounded.
    const auto keep = static_cast<size_t>(kShortNameWidth / width * static_cast<double>(name.size()));
    return name.substr(0, keep) + L"...";
}

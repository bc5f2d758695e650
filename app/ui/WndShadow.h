// CWndShadow: a soft drop shadow around a top-level window, drawn by a
// layered, click-through popup of its own that follows the owner. The owner's
// window procedure is replaced by ParentProc, which keeps the shadow in step
// with moves, sizes and visibility.
//
// Start-up registers the window class once with Initialize; Create attaches
// a shadow to an owner. The pixel work (MakeShadowPixels) is a pure function
// of the owner's shape and the shadow's settings.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <vector>

// First and last column of one row of a shape; last < first means empty.
struct ShadowSpan {
    int first;
    int last;
};

// Alpha values of the blur kernel, (2K + 1) squared, row by row, where
// K = max(size, sharpness).
std::vector<uint8_t> MakeShadowKernel(uint8_t darkness, uint8_t sharpness, int8_t size);

// Fills a bottom-up 32-bit premultiplied ARGB buffer of
// (ownerWidth + 2 size) x (ownerHeight + 2 size) pixels, cleared by the
// caller, with the shadow of a shape given as one span per owner row.
void MakeShadowPixels(uint32_t* pixels, int ownerWidth, int ownerHeight, const std::vector<ShadowSpan>& ownerSpans,
                      uint8_t darkness, uint8_t sharpness, int8_t size, int8_t xOffset, int8_t yOffset,
                      COLORREF color);

class CWndShadow {
public:
    CWndShadow() = default;
    // Gives a still living owner its own window procedure back, so that it
    // never calls into a deleted shadow.
    virtual ~CWndShadow();
    CWndShadow(const CWndShadow&) = delete;
    CWndShadow& operator=(const CWndShadow&) = delete;

    // Once per process: finds UpdateLayeredWindow and registers the class
    // "LuskoShadowWnd". False when already done or when the system lacks it.
    static bool Initialize(HINSTANCE instance);
    // Attaches the shadow to `owner` (only after a successful Initialize).
    void Create(HWND owner);

    // Each refuses (false) a value outside its range; a shown shadow is redrawn.
    bool SetSize(int size);            // -20..20
    bool SetSharpness(unsigned sharpness);  // 0..20
    bool SetDarkness(unsigned darkness);    // 0..255
    bool SetPosition(int x, int y);    // -20..20 each
    bool SetColor(COLORREF color);

    HWND GetHWND() const { return wnd_; }

protected:
    void Update(HWND owner);
    void MakeShadow(uint32_t* pixels, HWND owner, const RECT* ownerRect);
    static LRESULT CALLBACK ParentProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) noexcept;

    enum : uint8_t { kEnabled = 1, kShown = 2, kOwnerVisible = 4 };

    HWND wnd_ = nullptr;          // the shadow window, destroyed with the owner
    WNDPROC ownerProc_ = nullptr;  // the owner's previous procedure
    uint8_t status_ = 0;
    uint8_t darkness_ = 150;
    uint8_t sharpness_ = 5;
    int8_t size_ = 0;
    int8_t xOffset_ = 5;
    int8_t yOffset_ = 5;
    uint16_t lastWidth_ = 0;
    uint16_t lastHeight_ = 0;
    uint8_t updatePending_ = 0;
    COLORREF color_ = 0;
};

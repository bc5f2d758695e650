// How a view draws its page: the title in bold, then the lines of text,
// wrapped to the window's width (between words, after CJK characters, or
// anywhere in a word longer than a line), scrolled with the window's scroll
// bar and the wheel. Text sizes follow the zoom factor and never go below the
// minimum font size. Drawn with GDI into a memory bitmap, then copied.
#pragma once

#include "webengine/Page.h"

#include "core/base/GdiHandles.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace webengine {

class PageView {
public:
    void SetContent(PageContent content) noexcept;
    [[nodiscard]] const PageContent& Content() const noexcept { return content_; }

    // Factors that are not finite or not above 0 are ignored.
    void SetZoom(float zoom) noexcept;
    [[nodiscard]] float Zoom() const noexcept { return zoom_; }
    void SetMinimumFontSize(int pixels) noexcept;
    // The height of the body text in pixels.
    [[nodiscard]] int TextHeight() const noexcept;

    // The window side: wraps the text for the window's client width and sets
    // its scroll bar (after a change of content, zoom or size).
    void Layout(HWND wnd);
    void Paint(HWND wnd, HDC target);
    void OnVScroll(HWND wnd, WORD request);
    void OnMouseWheel(HWND wnd, short delta);

private:
    // Widths of a font's characters, asked from GDI 256 at a time.
    class CharWidths {
    public:
        int Of(HDC dc, wchar_t c);
        int OfPair(HDC dc, wchar_t high, wchar_t low);

    private:
        std::vector<uint16_t> table_;  // 0xFFFF: not asked yet
        std::unordered_map<uint32_t, int> pairs_;
    };
    struct Font {
        core::UniqueFont font;
        int height = 0;     // asked for
        int lineHeight = 0; // from its metrics
        CharWidths widths;
    };
    struct VisualLine {
        const std::wstring* text;  // not owned: the title or a line of content_
        size_t start;
        size_t length;
        bool title;
    };

    void MakeFonts(HDC dc);
    void Wrap(const std::wstring& text, bool title, int maxWidth, HDC dc);
    [[nodiscard]] int Margin() const noexcept;
    [[nodiscard]] int TitleGap() const noexcept { return body_.lineHeight / 2; }
    [[nodiscard]] int LineTop(size_t index) const noexcept;
    void ScrollTo(HWND wnd, int position);

    PageContent content_;
    float zoom_ = 1.0f;
    int minimumFontSize_ = 0;
    Font title_;
    Font body_;
    std::vector<VisualLine> lines_;
    size_t titleLines_ = 0;
    int contentHeight_ = 0;
    int clientHeight_ = 0;
    int scroll_ = 0;
    int wheel_ = 0;  // wheel movement not yet scrolled (less than a notch)
    bool layingOut_ = false;
};

}  // namespace webengine

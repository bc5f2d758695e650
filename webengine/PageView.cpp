/*
 * Lays out and paints a page of plain wide text in a window with GDI. Layout makes the fonts for
 * the current zoom, wraps the title and each content line into VisualLine spans that point into
 * content_, and sets the vertical scroll bar from the total height. Paint draws into a memory
 * bitmap only the spans that reach into the window, then copies it out. Scrolling changes only
 * scroll_, which LineTop subtracts from every line's position. SetContent, SetZoom and
 * SetMinimumFontSize show nothing until the next Layout.
 */
#include "webengine/PageView.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cwchar>
#include <tuple>

namespace webengine {
namespace {

constexpr int kBodyHeight = 16;   // pixels at zoom 1.0
constexpr int kTitleHeight = 24;  // pixels at zoom 1.0
constexpr int kMargin = 8;        // pixels at zoom 1.0
constexpr int kWheelLines = 3;    // lines per wheel notch
constexpr wchar_t kFace[] = L"Microsoft YaHei";
constexpr COLORREF kBackground = RGB(0xFF, 0xFF, 0xFF);
constexpr COLORREF kTitleColour = RGB(0x11, 0x11, 0x11);
constexpr COLORREF kTextColour = RGB(0x33, 0x33, 0x33);

// Wrap measures a high unit and the low unit after it as one character, so a line never ends
// between them.
bool IsHighSurrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Characters after which a line may break inside a word (CJK scripts).
bool BreaksAfter(wchar_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF00 && c <= 0xFFEF);
}

// Rounds to the nearest pixel: 16 at zoom 1.25 gives 20, 8 at 0.1 gives 1, 8 at 0.05 gives 0,
// which callers raise to at least 1.
int Scaled(int pixels, float zoom) { return static_cast<int>(std::lround(pixels * static_cast<double>(zoom))); }

}  // namespace

// Fills a 65536-entry table lazily, one block of 256 code units per GDI call: asking for U+4E2D
// fetches U+4E00 through U+4EFF. A failed call stores 0 for the whole block, and widths are
// clamped to 0xFFFE so none equals the 0xFFFF sentinel. The widths are those of the font selected
// into dc, so the caller must select the font this cache belongs to.
int PageView::CharWidths::Of(HDC dc, wchar_t c) {
    if (table_.empty()) table_.assign(0x10000, 0xFFFF);
    if (table_[c] == 0xFFFF) {
        const UINT first = c & ~0xFFu;
        INT widths[256] = {};
        if (!GetCharWidth32W(dc, first, first + 255, widths)) std::fill(std::begin(widths), std::end(widths), 0);
        for (UINT i = 0; i < 256; ++i) table_[first + i] = static_cast<uint16_t>(std::clamp(widths[i], 0, 0xFFFE));
    }
    return table_[c];
}

// A surrogate pair has no table entry, so it is measured as two units and cached under
// high<<16|low; a failed measure caches 0.
int PageView::CharWidths::OfPair(HDC dc, wchar_t high, wchar_t low) {
    const uint32_t key = (static_cast<uint32_t>(high) << 16) | low;
    const auto known = pairs_.find(key);
    if (known != pairs_.end()) return known->second;
    const wchar_t pair[2] = {high, low};
    SIZE size{};
    const int width = GetTextExtentPoint32W(dc, pair, 2, &size) ? static_cast<int>(size.cx) : 0;
    pairs_.emplace(key, width);
    return width;
}

// The scroll position and wheel remainder start over for the new page.
void PageView::SetContent(PageContent content) noexcept {
    lines_.clear();  // they point into the old content
    titleLines_ = 0;
    content_ = std::move(content);
    scroll_ = 0;
    wheel_ = 0;
}

// Fonts and wrapping follow at the next Layout.
void PageView::SetZoom(float zoom) noexcept {
    if (!std::isfinite(zoom) || zoom <= 0) return;
    zoom_ = zoom;
}

void PageView::SetMinimumFontSize(int pixels) noexcept { minimumFontSize_ = std::max(pixels, 0); }

int PageView::TextHeight() const noexcept {
    // With minimum 30 at zoom 1.5, max(24, 30, 1) gives 30; at zoom 0.01 with no minimum the 1
    // wins.
    return std::max({Scaled(kBodyHeight, zoom_), minimumFontSize_, 1});
}

int PageView::Margin() const noexcept { return std::max(Scaled(kMargin, zoom_), 1); }

// A font is remade only when its pixel height changed or none exists, so a relayout for a new
// window size keeps both fonts and their width caches.
void PageView::MakeFonts(HDC dc) {
    const int bodyHeight = TextHeight();
    const int titleHeight = std::max({Scaled(kTitleHeight, zoom_), minimumFontSize_, 1});
    for (auto [font, height, weight] : {std::tuple{&body_, bodyHeight, FW_NORMAL}, {&title_, titleHeight, FW_BOLD}}) {
        if (font->font && font->height == height) continue;
        LOGFONTW logical{};
        // A negative lfHeight asks for the character height, not the cell height.
        logical.lfHeight = -height;
        logical.lfWeight = weight;
        logical.lfCharSet = DEFAULT_CHARSET;
        logical.lfQuality = CLEARTYPE_QUALITY;
        std::wcsncpy(logical.lfFaceName, kFace, LF_FACESIZE - 1);
        font->font.reset(CreateFontIndirectW(&logical));
        font->height = height;
        // The cached widths belong to the old font.
        font->widths = CharWidths();
        TEXTMETRICW metrics{};
        const core::SelectedObject selected(dc, font->font.get());
        font->lineHeight = GetTextMetricsW(dc, &metrics) ? metrics.tmHeight + metrics.tmExternalLeading : height;
        // At least 1, since Paint divides by the body's line height.
        font->lineHeight = std::max(font->lineHeight, 1);
    }
}

// Appends the visual lines of one text to lines_. Each line takes characters until the next would
// pass maxWidth, then ends after the last space or CJK character seen, or at the overflowing
// character when there is none. The matching font must already be selected into dc. With every
// width 1 and maxWidth 4, "ab cd" stops at 'd', backs up to after the space, and gives "ab" and
// "cd".
void PageView::Wrap(const std::wstring& text, bool title, int maxWidth, HDC dc) {
    CharWidths& widths = title ? title_.widths : body_.widths;
    const size_t n = text.size();
    // A blank line of content still takes one line's height.
    if (n == 0) {
        lines_.push_back({&text, 0, 0, title});
        return;
    }
    size_t start = 0;
    while (start < n) {
        int x = 0;
        size_t i = start;
        size_t lastBreak = start;  // where the line may end; start: nowhere yet
        while (i < n) {
            const bool pair = IsHighSurrogate(text[i]) && i + 1 < n && IsLowSurrogate(text[i + 1]);
            const int width = pair ? widths.OfPair(dc, text[i], text[i + 1]) : widths.Of(dc, text[i]);
            // The i > start test always takes the first character, so one wider than the line
            // still advances the loop.
            if (x + width > maxWidth && i > start) break;
            x += width;
            const size_t step = pair ? 2 : 1;
            if (text[i] == L' ' || BreaksAfter(text[i])) lastBreak = i + step;
            i += step;
        }
        size_t end = i;
        // When the next character is a space, the cut at i is already between words; with no break
        // seen, the word splits where it overflowed.
        if (i < n && text[i] != L' ' && lastBreak > start) end = lastBreak;
        // Trailing spaces are left out of the drawn span, and the next line starts after the run
        // of spaces.
        size_t visible = end;
        while (visible > start && text[visible - 1] == L' ') --visible;
        lines_.push_back({&text, start, visible - start, title});
        start = end;
        while (start < n && text[start] == L' ') ++start;
    }
}

void PageView::Layout(HWND wnd) {
    if (layingOut_) return;  // the scroll bar came or went while setting it: the outer pass redoes the layout
    RECT area{};
    GetClientRect(wnd, &area);
    if (area.right <= 0 || area.bottom <= 0) {
        lines_.clear();  // nothing shows; wrapping for no width would make a line of every character
        titleLines_ = 0;
        return;
    }
    layingOut_ = true;
    // The DC, compatible with the screen, serves only for measuring; without it the old lines
    // stay.
    const core::UniqueMemoryDc dc = core::CreateMemoryDc(nullptr);
    if (dc) MakeFonts(dc.get());
    // Showing or hiding the scroll bar changes the width: a second pass
    // wraps for the new width, a third never changes it again.
    for (int pass = 0; pass < 3 && dc; ++pass) {
        RECT client{};
        GetClientRect(wnd, &client);
        // At least 1, so Wrap still runs for a window narrower than its margins.
        const int width = std::max<int>(client.right - 2 * Margin(), 1);
        lines_.clear();
        {
            const core::SelectedObject font(dc.get(), title_.font.get());
            if (!content_.title.empty()) Wrap(content_.title, true, width, dc.get());
        }
        // Lines before titleLines_ are title lines; LineTop and Paint rely on this split.
        titleLines_ = lines_.size();
        {
            const core::SelectedObject font(dc.get(), body_.font.get());
            for (const std::wstring& line : content_.lines) Wrap(line, false, width, dc.get());
        }
        const int titleHeight = static_cast<int>(titleLines_) * title_.lineHeight + (titleLines_ ? TitleGap() : 0);
        const int bodyHeight = static_cast<int>(lines_.size() - titleLines_) * body_.lineHeight;
        // Summed in 64 bits and capped at INT_MAX / 2 to keep later sums of heights and positions
        // within int.
        contentHeight_ = static_cast<int>(
            std::min<int64_t>(int64_t{2} * Margin() + titleHeight + int64_t{bodyHeight}, INT_MAX / 2));
        clientHeight_ = client.bottom;
        scroll_ = std::clamp(scroll_, 0, std::max(contentHeight_ - clientHeight_, 0));
        // Range 0 to contentHeight_ - 1 with a page of clientHeight_ makes the highest position
        // contentHeight_ - clientHeight_, the bound used above and in ScrollTo: content 1000 and
        // client 400 give a top position of 600.
        SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(contentHeight_ - 1, 0),
                        static_cast<UINT>(std::max(clientHeight_, 0)), scroll_, 0};
        SetScrollInfo(wnd, SB_VERT, &info, TRUE);
        RECT after{};
        GetClientRect(wnd, &after);
        if (after.right == client.right && after.bottom == client.bottom) break;
    }
    layingOut_ = false;
    InvalidateRect(wnd, nullptr, FALSE);
}

int PageView::LineTop(size_t index) const noexcept {
    const int64_t top = index < titleLines_
                            ? int64_t{title_.lineHeight} * static_cast<int64_t>(index)
                            : int64_t{title_.lineHeight} * static_cast<int64_t>(titleLines_) + TitleGap() +
                                  int64_t{body_.lineHeight} * static_cast<int64_t>(index - titleLines_);
    return static_cast<int>(std::min<int64_t>(top + Margin() - scroll_, INT_MAX / 2));
}

// Drawing into an off-screen bitmap and copying it in one BitBlt shows no half-drawn frame; target
// may be a paint DC or one from WM_PRINTCLIENT.
void PageView::Paint(HWND wnd, HDC target) {
    RECT client{};
    GetClientRect(wnd, &client);
    if (client.right <= 0 || client.bottom <= 0) return;
    const core::UniqueMemoryDc dc = core::CreateMemoryDc(target);
    const core::UniqueBitmap bitmap(CreateCompatibleBitmap(target, client.right, client.bottom));
    if (!dc || !bitmap) return;
    const core::SelectedObject canvas(dc.get(), bitmap.get());
    const core::UniqueBrush background(CreateSolidBrush(kBackground));
    FillRect(dc.get(), &client, background.get());
    SetBkMode(dc.get(), TRANSPARENT);
    const int left = Margin();
    if (titleLines_ > 0 && title_.font) {
        const core::SelectedObject font(dc.get(), title_.font.get());
        SetTextColor(dc.get(), kTitleColour);
        for (size_t i = 0; i < titleLines_; ++i) {
            const VisualLine& line = lines_[i];
            ExtTextOutW(dc.get(), left, LineTop(i), 0, nullptr, line.text->data() + line.start,
                        static_cast<UINT>(line.length), nullptr);
        }
    }
    if (lines_.size() > titleLines_ && body_.font) {
        const core::SelectedObject font(dc.get(), body_.font.get());
        SetTextColor(dc.get(), kTextColour);
        // The first line that reaches into the window, found by arithmetic:
        // a page of 4 MB has tens of thousands of lines.
        const int bodyTop = LineTop(titleLines_);
        size_t first = titleLines_;
        if (bodyTop < 0) first += static_cast<size_t>(-bodyTop / body_.lineHeight);
        for (size_t i = first; i < lines_.size(); ++i) {
            const int top = LineTop(i);
            // Tops only grow from here on.
            if (top >= client.bottom) break;
            const VisualLine& line = lines_[i];
            ExtTextOutW(dc.get(), left, top, 0, nullptr, line.text->data() + line.start,
                        static_cast<UINT>(line.length), nullptr);
        }
    }
    BitBlt(target, 0, 0, client.right, client.bottom, dc.get(), 0, 0, SRCCOPY);
}

// Clamps to 0 through contentHeight_ - clientHeight_ and does nothing when the position would not
// move.
void PageView::ScrollTo(HWND wnd, int position) {
    const int clamped = std::clamp(position, 0, std::max(contentHeight_ - clientHeight_, 0));
    if (clamped == scroll_) return;
    scroll_ = clamped;
    SCROLLINFO info{sizeof info, SIF_POS, 0, 0, 0, scroll_, 0};
    SetScrollInfo(wnd, SB_VERT, &info, TRUE);
    InvalidateRect(wnd, nullptr, FALSE);
}

void PageView::OnVScroll(HWND wnd, WORD request) {
    const int line = std::max(body_.lineHeight, 1);
    const int page = std::max(clientHeight_ - line, line);
    switch (request) {
        case SB_LINEUP: ScrollTo(wnd, scroll_ - line); break;
        case SB_LINEDOWN: ScrollTo(wnd, scroll_ + line); break;
        case SB_PAGEUP: ScrollTo(wnd, scroll_ - page); break;
        case SB_PAGEDOWN: ScrollTo(wnd, scroll_ + page); break;
        case SB_TOP: ScrollTo(wnd, 0); break;
        case SB_BOTTOM: ScrollTo(wnd, contentHeight_); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: {
            // The 32-bit track position, not the 16-bit one in the message, so pages taller than
            // 65535 pixels scroll fully.
            SCROLLINFO info{sizeof info, SIF_TRACKPOS, 0, 0, 0, 0, 0};
            if (GetScrollInfo(wnd, SB_VERT, &info)) ScrollTo(wnd, info.nTrackPos);
            break;
        }
        default: break;
    }
}

// Deltas collect until they make whole notches, and a positive delta scrolls up. Two deltas of 60
// make one notch, three lines up; -200 makes one notch down and keeps -80, as the division
// truncates toward zero.
void PageView::OnMouseWheel(HWND wnd, short delta) {
    wheel_ += delta;
    const int notches = wheel_ / WHEEL_DELTA;
    wheel_ -= notches * WHEEL_DELTA;
    ScrollTo(wnd, scroll_ - notches * kWheelLines * std::max(body_.lineHeight, 1));
}

}  // namespace webengine

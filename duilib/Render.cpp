#include "duilib/Render.h"

#include "core/GdiHandles.h"
#include "core/Log.h"
#include "duilib/PaintManagerUI.h"
#include "duilib/Parse.h"
#include "duilib/ResourceStore.h"

#include <objidl.h>
#include <gdiplus.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace DuiLib::Render {
namespace {

Gdiplus::Color ToColor(DWORD argb) { return Gdiplus::Color(argb); }

void RoundPath(Gdiplus::GraphicsPath& path, const Gdiplus::RectF& r, float cx, float cy) {
    cx = std::min(cx, r.Width);
    cy = std::min(cy, r.Height);
    if (cx <= 0 || cy <= 0) {
        path.AddRectangle(r);
        return;
    }
    path.AddArc(r.X, r.Y, cx, cy, 180, 90);
    path.AddArc(r.X + r.Width - cx, r.Y, cx, cy, 270, 90);
    path.AddArc(r.X + r.Width - cx, r.Y + r.Height - cy, cx, cy, 0, 90);
    path.AddArc(r.X, r.Y + r.Height - cy, cx, cy, 90, 90);
    path.CloseFigure();
}

int ScaleBy(CPaintManagerUI* manager, int v) { return manager ? manager->GetDPIObj()->Scale(v) : v; }

// Rectangle arithmetic in 64 bits: sums of skin numbers (up to 2^31 each)
// never wrap.
struct Box {
    int64_t left, top, right, bottom;
    int64_t Width() const { return right - left; }
    int64_t Height() const { return bottom - top; }
    bool Empty() const { return right <= left || bottom <= top; }
};

Box BoxOf(const RECT& rc) { return {rc.left, rc.top, rc.right, rc.bottom}; }

// `inner` cut to `outer`.
Box ClampTo(const Box& inner, const Box& outer) {
    return {std::clamp(inner.left, outer.left, outer.right), std::clamp(inner.top, outer.top, outer.bottom),
            std::clamp(inner.right, outer.left, outer.right), std::clamp(inner.bottom, outer.top, outer.bottom)};
}

// Two opposite corners that together pass `extent` share it by their sizes.
void FitCorners(int64_t& first, int64_t& second, int64_t extent) {
    if (first + second <= extent) return;
    first = extent * first / (first + second);
    second = extent - first;
}

}  // namespace

void FillColor(HDC dc, const RECT& rc, DWORD argb, SIZE round) noexcept {
    if ((argb >> 24) == 0 || IsRectEmpty(&rc)) return;
    if ((argb >> 24) == 0xFF && round.cx == 0 && round.cy == 0) {
        const core::UniqueBrush brush(CreateSolidBrush(RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF)));
        if (brush) FillRect(dc, &rc, brush.get());
        return;
    }
    if (!ResourceStore::StartGdiplus()) return;
    Gdiplus::Graphics g(dc);
    g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    Gdiplus::SolidBrush brush(ToColor(argb));
    Gdiplus::GraphicsPath path;
    RoundPath(path, Gdiplus::RectF(static_cast<float>(rc.left), static_cast<float>(rc.top),
                                   static_cast<float>(rc.right - rc.left), static_cast<float>(rc.bottom - rc.top)),
              static_cast<float>(round.cx), static_cast<float>(round.cy));
    g.FillPath(&brush, &path);
}

void DrawBorder(HDC dc, const RECT& rc, const RECT& sizes, DWORD argb, SIZE round) noexcept {
    if ((argb >> 24) == 0) return;
    if (round.cx > 0 || round.cy > 0) {
        if (sizes.left <= 0 || !ResourceStore::StartGdiplus()) return;
        Gdiplus::Graphics g(dc);
        g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
        g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
        // A ring filled between the outer and the inner outline: strokes
        // of a pen fall half a pixel differently from one GDI+ to another.
        const float w = static_cast<float>(sizes.left);
        const float x = static_cast<float>(rc.left), y = static_cast<float>(rc.top);
        const float cx = static_cast<float>(rc.right - rc.left), cy = static_cast<float>(rc.bottom - rc.top);
        Gdiplus::GraphicsPath ring(Gdiplus::FillModeAlternate);
        RoundPath(ring, Gdiplus::RectF(x, y, cx, cy), static_cast<float>(round.cx), static_cast<float>(round.cy));
        RoundPath(ring, Gdiplus::RectF(x + w, y + w, cx - 2 * w, cy - 2 * w), std::max(0.0f, round.cx - 2 * w),
                  std::max(0.0f, round.cy - 2 * w));
        Gdiplus::SolidBrush brush(ToColor(argb));
        g.FillPath(&brush, &ring);
        return;
    }
    FillColor(dc, {rc.left, rc.top, rc.right, rc.top + sizes.top}, argb);
    FillColor(dc, {rc.left, rc.bottom - sizes.bottom, rc.right, rc.bottom}, argb);
    FillColor(dc, {rc.left, rc.top + sizes.top, rc.left + sizes.left, rc.bottom - sizes.bottom}, argb);
    FillColor(dc, {rc.right - sizes.right, rc.top + sizes.top, rc.right, rc.bottom - sizes.bottom}, argb);
}

bool DrawImage(HDC dc, CPaintManagerUI* manager, const RECT& rcItem, const RECT& rcPaint,
               const std::wstring& attr) noexcept try {
    std::wstring file;
    bool fullPath = false;
    RECT source{}, dest{}, corner{};
    bool hasSource = false, hasDest = false;
    int fade = 255;
    for (const auto& [key, value] : Parse::Pairs(attr)) {
        if (key == L"file") file = value;
        else if (key == L"restype") fullPath = value == L"fullpath";
        else if (key == L"source") source = Parse::Rect(value.c_str()), hasSource = true;
        else if (key == L"dest") dest = Parse::Rect(value.c_str()), hasDest = true;
        else if (key == L"corner") corner = Parse::Rect(value.c_str());
        else if (key == L"fade") fade = std::clamp(Parse::Int(value.c_str()), 0, 255);
    }
    if (file.empty()) return false;
    // The place: `dest` inside the control, never beyond it.
    const Box item = BoxOf(rcItem);
    if (item.Empty()) return true;
    Box target = item;
    if (hasDest) {
        target = ClampTo({item.left + ScaleBy(manager, dest.left), item.top + ScaleBy(manager, dest.top),
                          item.left + ScaleBy(manager, dest.right), item.top + ScaleBy(manager, dest.bottom)},
                         item);
    }
    const RECT place{static_cast<LONG>(target.left), static_cast<LONG>(target.top), static_cast<LONG>(target.right),
                     static_cast<LONG>(target.bottom)};
    RECT visible;
    if (target.Empty() || !IntersectRect(&visible, &place, &rcPaint)) return true;

    const auto image = ResourceStore::GetImage(file, fullPath, manager ? manager->BoundZip() : nullptr);
    if (!image) return false;
    // The part: `source` inside the picture.
    const Box picture{0, 0, image->width, image->height};
    const Box part = hasSource ? ClampTo(BoxOf(source), picture) : picture;
    if (part.Empty()) return true;
    // Corners at most as large as the part in the picture, and as the place
    // once scaled.
    int64_t sl = std::clamp<int64_t>(corner.left, 0, part.Width());
    int64_t sr = std::clamp<int64_t>(corner.right, 0, part.Width());
    int64_t st = std::clamp<int64_t>(corner.top, 0, part.Height());
    int64_t sb = std::clamp<int64_t>(corner.bottom, 0, part.Height());
    FitCorners(sl, sr, part.Width());
    FitCorners(st, sb, part.Height());
    const auto scaled = [&](int64_t v) { return std::max<int64_t>(0, ScaleBy(manager, static_cast<int>(v))); };
    int64_t dl = scaled(sl), dr = scaled(sr), dt = scaled(st), db = scaled(sb);
    FitCorners(dl, dr, target.Width());
    FitCorners(dt, db, target.Height());

    std::lock_guard guard(image->lock);
    Gdiplus::Graphics g(dc);
    g.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
    g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    Gdiplus::ImageAttributes attributes;
    attributes.SetWrapMode(Gdiplus::WrapModeTileFlipXY);
    if (fade < 255) {
        Gdiplus::ColorMatrix m = {{{1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 0, fade / 255.0f, 0},
                                   {0, 0, 0, 0, 1}}};
        attributes.SetColorMatrix(&m);
    }
    // Every value lies inside the control or the picture: it fits an INT.
    auto piece = [&](const Box& to, const Box& from) {
        if (to.Empty() || from.Empty()) return;
        g.DrawImage(image->bitmap.get(),
                    Gdiplus::Rect(static_cast<INT>(to.left), static_cast<INT>(to.top), static_cast<INT>(to.Width()),
                                  static_cast<INT>(to.Height())),
                    static_cast<INT>(from.left), static_cast<INT>(from.top), static_cast<INT>(from.Width()),
                    static_cast<INT>(from.Height()), Gdiplus::UnitPixel, &attributes);
    };
    if (sl == 0 && st == 0 && sr == 0 && sb == 0) {
        piece(target, part);
        return true;
    }
    // Nine slices: corners keep their size (scaled for DPI), edges and middle stretch.
    const int64_t dx[4] = {target.left, target.left + dl, target.right - dr, target.right};
    const int64_t dy[4] = {target.top, target.top + dt, target.bottom - db, target.bottom};
    const int64_t sx[4] = {part.left, part.left + sl, part.right - sr, part.right};
    const int64_t sy[4] = {part.top, part.top + st, part.bottom - sb, part.bottom};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            piece({dx[col], dy[row], dx[col + 1], dy[row + 1]}, {sx[col], sy[row], sx[col + 1], sy[row + 1]});
        }
    }
    return true;
} catch (...) {
    LogCurrentException(L"Render::DrawImage");
    return false;
}

void DrawBitmap(HDC dc, HBITMAP bitmap, const RECT& dest, const RECT& clip) noexcept {
    RECT visible;
    if (!bitmap || !IntersectRect(&visible, &dest, &clip)) return;
    BITMAP info{};
    if (!GetObjectW(bitmap, sizeof(info), &info) || info.bmWidth <= 0 || info.bmHeight == 0) return;
    const int width = info.bmWidth;
    const int height = info.bmHeight < 0 ? -info.bmHeight : info.bmHeight;
    const core::UniqueMemoryDc source = core::CreateMemoryDc(dc);
    if (!source) return;
    const core::SelectedObject selected(source.get(), bitmap);
    if (!selected) return;
    const int destWidth = dest.right - dest.left;
    const int destHeight = dest.bottom - dest.top;
    if (destWidth == width && destHeight == height) {
        BitBlt(dc, visible.left, visible.top, visible.right - visible.left, visible.bottom - visible.top, source.get(),
               visible.left - dest.left, visible.top - dest.top, SRCCOPY);
        return;
    }
    const core::SavedDcState saved(dc);
    IntersectClipRect(dc, visible.left, visible.top, visible.right, visible.bottom);
    SetStretchBltMode(dc, HALFTONE);
    SetBrushOrgEx(dc, 0, 0, nullptr);
    StretchBlt(dc, dest.left, dest.top, destWidth, destHeight, source.get(), 0, 0, width, height, SRCCOPY);
}

void DrawText(HDC dc, CPaintManagerUI* manager, RECT rc, const std::wstring& text, DWORD argb, int font,
              UINT style) noexcept {
    if (text.empty()) return;
    HFONT hFont = manager ? manager->GetFont(font) : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    const core::SelectedObject selected(dc, hFont);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF));
    ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rc, style | DT_NOPREFIX);
}

namespace {

// One laid-out piece of marked-up text.
struct Run {
    enum Kind { Text, Image, Space, Break } kind = Text;
    std::wstring text;  // text, or the image name
    int font = -1;
    DWORD color = 0;
    int width = 0;
    int height = 0;
};

bool IsWideChar(wchar_t c) { return c >= 0x2E80; }

std::vector<Run> ParseMarkup(const std::wstring& text, DWORD color, int font) {
    std::vector<Run> runs;
    std::vector<int> fonts{font};
    std::vector<DWORD> colors{color};
    std::wstring pending;
    auto flush = [&] {
        // Break text into wrap units: a word with its trailing spaces, or one
        // CJK character.
        size_t i = 0;
        while (i < pending.size()) {
            size_t j = i + 1;
            if (!IsWideChar(pending[i])) {
                while (j < pending.size() && pending[j] != L' ' && !IsWideChar(pending[j])) ++j;
                while (j < pending.size() && pending[j] == L' ') ++j;
            }
            runs.push_back(Run{Run::Text, pending.substr(i, j - i), fonts.back(), colors.back(), 0, 0});
            i = j;
        }
        pending.clear();
    };
    // The first '}' at or after i: looked for again only once i has passed
    // it, so a long text of '{' without '}' is read once, not once per '{'.
    size_t nextClose = text.find(L'}');
    size_t i = 0;
    while (i < text.size()) {
        const wchar_t c = text[i];
        if (c == L'\n') {
            flush();
            runs.push_back(Run{Run::Break, L""});
            ++i;
            continue;
        }
        if (c == L'{' && i + 1 < text.size() && text[i + 1] == L'{') {
            pending += L'{';  // "{{" is a brace, never the start of a tag
            i += 2;
            continue;
        }
        if (nextClose != std::wstring::npos && nextClose < i) nextClose = text.find(L'}', i);
        const size_t close = c == L'{' ? nextClose : std::wstring::npos;
        if (close == std::wstring::npos) {
            if (c != L'\r') pending += c;
            ++i;
            continue;
        }
        const std::wstring tag = text.substr(i + 1, close - i - 1);
        const std::wstring arg = tag.size() > 2 ? tag.substr(2) : L"";
        flush();
        if (tag.rfind(L"f ", 0) == 0) fonts.push_back(Parse::Int(arg.c_str()));
        else if (tag == L"/f" && fonts.size() > 1) fonts.pop_back();
        else if (tag.rfind(L"c ", 0) == 0) colors.push_back(Parse::Color(arg.c_str()));
        else if (tag == L"/c" && colors.size() > 1) colors.pop_back();
        else if (tag.rfind(L"x ", 0) == 0) runs.push_back(Run{Run::Space, L"", -1, 0, Parse::Int(arg.c_str()), 0});
        else if (tag.rfind(L"i ", 0) == 0) runs.push_back(Run{Run::Image, arg, -1, 0, 0, 0});
        else if (tag == L"n") runs.push_back(Run{Run::Break, L""});
        else pending += text.substr(i, close - i + 1);  // not a tag: shown as written
        i = close + 1;
    }
    flush();
    return runs;
}

// A line of laid-out runs: [first, last) run indexes, its width and height
// (64 bits: a long text of wide runs passes what an int holds).
struct Line {
    size_t first, last;
    int64_t width, height;
};

// Sizes every run in the manager's fonts and DPI, selecting each text run's
// font through `selected`; a space is at most `maxWidth` wide. Returns the
// height of a line of the font selected on entry, which empty lines take.
int MeasureRuns(HDC dc, core::SelectedObject& selected, CPaintManagerUI* manager, std::vector<Run>& runs,
                int maxWidth) {
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    const int emptyHeight = tm.tmHeight;
    for (auto& r : runs) {
        if (r.kind == Run::Text) {
            selected.Select(manager->GetFont(r.font));
            SIZE size{};
            GetTextExtentPoint32W(dc, r.text.c_str(), static_cast<int>(r.text.size()), &size);
            GetTextMetricsW(dc, &tm);
            r.width = size.cx;
            r.height = tm.tmHeight;
        } else if (r.kind == Run::Space) {
            r.width = std::clamp(manager->GetDPIObj()->Scale(r.width), 0, std::max(maxWidth, 0));
        } else if (r.kind == Run::Image) {
            const auto image = ResourceStore::GetImage(r.text, false, manager ? manager->BoundZip() : nullptr);
            r.width = image ? manager->GetDPIObj()->Scale(image->width) : 0;
            r.height = image ? manager->GetDPIObj()->Scale(image->height) : 0;
        }
    }
    return emptyHeight;
}

// Lines end at each break and, when `wrap`, before a run that would make a
// line that already holds something wider than `maxWidth`.
std::vector<Line> BreakLines(const std::vector<Run>& runs, bool wrap, int maxWidth, int emptyHeight) {
    std::vector<Line> lines;
    Line line{0, 0, 0, 0};
    for (size_t i = 0; i < runs.size(); ++i) {
        const Run& r = runs[i];
        if (r.kind == Run::Break) {
            line.last = i;
            if (line.height == 0) line.height = emptyHeight;
            lines.push_back(line);
            line = {i + 1, i + 1, 0, 0};
            continue;
        }
        if (wrap && line.width > 0 && line.width + r.width > maxWidth) {
            line.last = i;
            lines.push_back(line);
            line = {i, i, 0, 0};
        }
        line.width += r.width;
        line.height = std::max<int64_t>(line.height, r.height);
    }
    line.last = runs.size();
    if (line.height == 0) line.height = emptyHeight;
    lines.push_back(line);
    return lines;
}

struct Extent {
    int64_t width, height;
};

// The width of the widest line and the height of all of them.
Extent ExtentOf(const std::vector<Line>& lines) {
    Extent extent{0, 0};
    for (const auto& l : lines) {
        extent.height += l.height;
        extent.width = std::max(extent.width, l.width);
    }
    return extent;
}

LONG ToLong(int64_t v) { return static_cast<LONG>(std::clamp<int64_t>(v, LONG_MIN, LONG_MAX)); }

// Draws the lines inside rc (and clipped to it), aligned as `style` says;
// what starts beyond rc is not drawn.
void DrawLines(HDC dc, core::SelectedObject& selected, CPaintManagerUI* manager, const RECT& rc, UINT style,
               const std::vector<Run>& runs, const std::vector<Line>& lines, int64_t totalHeight) {
    const int64_t maxWidth = int64_t(rc.right) - rc.left;
    int64_t y = rc.top;
    if (style & DT_VCENTER) y += (int64_t(rc.bottom) - rc.top - totalHeight) / 2;
    else if (style & DT_BOTTOM) y += int64_t(rc.bottom) - rc.top - totalHeight;
    const core::UniqueRegion clip(CreateRectRgnIndirect(&rc));
    if (!clip) return;
    const core::SavedDcState saved(dc);
    ExtSelectClipRgn(dc, clip.get(), RGN_AND);
    for (const auto& l : lines) {
        if (y >= rc.bottom) break;
        int64_t x = rc.left;
        if (style & DT_CENTER) x += (maxWidth - l.width) / 2;
        else if (style & DT_RIGHT) x += maxWidth - l.width;
        for (size_t i = l.first; i < l.last && x < rc.right; ++i) {
            const Run& r = runs[i];
            if (r.kind == Run::Text) {
                selected.Select(manager->GetFont(r.font));
                SetTextColor(dc, RGB((r.color >> 16) & 0xFF, (r.color >> 8) & 0xFF, r.color & 0xFF));
                TextOutW(dc, ToLong(x), ToLong(y + l.height - r.height), r.text.c_str(), static_cast<int>(r.text.size()));
            } else if (r.kind == Run::Image) {
                const int64_t top = y + (l.height - r.height) / 2;
                const RECT box{ToLong(x), ToLong(top), ToLong(x + r.width), ToLong(top + r.height)};
                DrawImage(dc, manager, box, rc, r.text);
            }
            x += r.width;
        }
        y += l.height;
    }
}

}  // namespace

void DrawHtmlText(HDC dc, CPaintManagerUI* manager, RECT& rc, const std::wstring& text, DWORD argb, int font,
                  UINT style) noexcept try {
    std::vector<Run> runs = ParseMarkup(text, argb, font);
    const bool wrap = (style & DT_WORDBREAK) != 0;
    const int maxWidth = ToLong(int64_t(rc.right) - rc.left);
    SetBkMode(dc, TRANSPARENT);
    core::SelectedObject selected(dc, manager->GetFont(font));
    const int emptyHeight = MeasureRuns(dc, selected, manager, runs, maxWidth);
    const std::vector<Line> lines = BreakLines(runs, wrap, maxWidth, emptyHeight);
    const Extent extent = ExtentOf(lines);
    if (style & DT_CALCRECT) {
        rc.right = ToLong(rc.left + (wrap ? std::min<int64_t>(extent.width, maxWidth) : extent.width));
        rc.bottom = ToLong(rc.top + extent.height);
        return;
    }
    DrawLines(dc, selected, manager, rc, style, runs, lines, extent.height);
} catch (...) {
    LogCurrentException(L"Render::DrawHtmlText");
}

}  // namespace DuiLib::Render

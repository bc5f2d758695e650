#include "duilib/Render.h"

#include "core/GdiHandles.h"
#include "core/Log.h"
#include "duilib/PaintManagerUI.h"
#include "duilib/Parse.h"
#include "duilib/ResourceStore.h"

#include <objidl.h>
#include <gdiplus.h>

#include <algorithm>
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
    const auto image = ResourceStore::GetImage(file, fullPath, manager ? manager->BoundZip() : nullptr);
    if (!image) return false;
    if (!hasSource) source = {0, 0, image->width, image->height};
    source.right = std::min<LONG>(source.right, image->width);
    source.bottom = std::min<LONG>(source.bottom, image->height);
    RECT target = rcItem;
    if (hasDest) {
        target = {rcItem.left + ScaleBy(manager, dest.left), rcItem.top + ScaleBy(manager, dest.top),
                  rcItem.left + ScaleBy(manager, dest.right), rcItem.top + ScaleBy(manager, dest.bottom)};
    }
    RECT visible;
    if (!IntersectRect(&visible, &target, &rcPaint) || IsRectEmpty(&source)) return true;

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
    auto piece = [&](LONG dl, LONG dt, LONG dr, LONG db, LONG sl, LONG st, LONG sr, LONG sb) {
        if (dr <= dl || db <= dt || sr <= sl || sb <= st) return;
        g.DrawImage(image->bitmap.get(), Gdiplus::Rect(dl, dt, dr - dl, db - dt), sl, st, sr - sl, sb - st,
                    Gdiplus::UnitPixel, &attributes);
    };
    if (corner.left == 0 && corner.top == 0 && corner.right == 0 && corner.bottom == 0) {
        piece(target.left, target.top, target.right, target.bottom, source.left, source.top, source.right,
              source.bottom);
        return true;
    }
    // Nine slices: corners keep their size (scaled for DPI), edges and middle stretch.
    const LONG cl = ScaleBy(manager, corner.left), ct = ScaleBy(manager, corner.top);
    const LONG cr = ScaleBy(manager, corner.right), cb = ScaleBy(manager, corner.bottom);
    const LONG dx[4] = {target.left, target.left + cl, target.right - cr, target.right};
    const LONG dy[4] = {target.top, target.top + ct, target.bottom - cb, target.bottom};
    const LONG sx[4] = {source.left, source.left + corner.left, source.right - corner.right, source.right};
    const LONG sy[4] = {source.top, source.top + corner.top, source.bottom - corner.bottom, source.bottom};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            piece(dx[col], dy[row], dx[col + 1], dy[row + 1], sx[col], sy[row], sx[col + 1], sy[row + 1]);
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
    SaveDC(dc);
    IntersectClipRect(dc, visible.left, visible.top, visible.right, visible.bottom);
    SetStretchBltMode(dc, HALFTONE);
    SetBrushOrgEx(dc, 0, 0, nullptr);
    StretchBlt(dc, dest.left, dest.top, destWidth, destHeight, source.get(), 0, 0, width, height, SRCCOPY);
    RestoreDC(dc, -1);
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
    size_t i = 0;
    while (i < text.size()) {
        const wchar_t c = text[i];
        if (c == L'\n') {
            flush();
            runs.push_back(Run{Run::Break, L""});
            ++i;
            continue;
        }
        const size_t close = c == L'{' ? text.find(L'}', i) : std::wstring::npos;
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

// A line of laid-out runs: [first, last) run indexes, its width and height.
struct Line {
    size_t first, last;
    int width, height;
};

// Sizes every run in the manager's fonts and DPI, selecting each text run's
// font through `selected`. Returns the height of a line of the font selected
// on entry, which empty lines take.
int MeasureRuns(HDC dc, core::SelectedObject& selected, CPaintManagerUI* manager, std::vector<Run>& runs) {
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
            r.width = manager->GetDPIObj()->Scale(r.width);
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
        line.height = std::max(line.height, r.height);
    }
    line.last = runs.size();
    if (line.height == 0) line.height = emptyHeight;
    lines.push_back(line);
    return lines;
}

// The width of the widest line and the height of all of them.
SIZE Extent(const std::vector<Line>& lines) {
    SIZE extent{0, 0};
    for (const auto& l : lines) {
        extent.cy += l.height;
        extent.cx = std::max<LONG>(extent.cx, l.width);
    }
    return extent;
}

// Draws the lines inside rc (and clipped to it), aligned as `style` says.
void DrawLines(HDC dc, core::SelectedObject& selected, CPaintManagerUI* manager, const RECT& rc, UINT style,
               const std::vector<Run>& runs, const std::vector<Line>& lines, int totalHeight) {
    const int maxWidth = rc.right - rc.left;
    int y = rc.top;
    if (style & DT_VCENTER) y += (rc.bottom - rc.top - totalHeight) / 2;
    else if (style & DT_BOTTOM) y += rc.bottom - rc.top - totalHeight;
    const core::UniqueRegion clip(CreateRectRgnIndirect(&rc));
    if (!clip) return;
    SaveDC(dc);
    ExtSelectClipRgn(dc, clip.get(), RGN_AND);
    for (const auto& l : lines) {
        int x = rc.left;
        if (style & DT_CENTER) x += (maxWidth - l.width) / 2;
        else if (style & DT_RIGHT) x += maxWidth - l.width;
        for (size_t i = l.first; i < l.last; ++i) {
            const Run& r = runs[i];
            if (r.kind == Run::Text) {
                selected.Select(manager->GetFont(r.font));
                SetTextColor(dc, RGB((r.color >> 16) & 0xFF, (r.color >> 8) & 0xFF, r.color & 0xFF));
                TextOutW(dc, x, y + l.height - r.height, r.text.c_str(), static_cast<int>(r.text.size()));
            } else if (r.kind == Run::Image) {
                const RECT box{x, y + (l.height - r.height) / 2, x + r.width, y + (l.height - r.height) / 2 + r.height};
                DrawImage(dc, manager, box, rc, r.text);
            }
            x += r.width;
        }
        y += l.height;
    }
    RestoreDC(dc, -1);
}

}  // namespace

void DrawHtmlText(HDC dc, CPaintManagerUI* manager, RECT& rc, const std::wstring& text, DWORD argb, int font,
                  UINT style) noexcept try {
    std::vector<Run> runs = ParseMarkup(text, argb, font);
    const bool wrap = (style & DT_WORDBREAK) != 0;
    const int maxWidth = rc.right - rc.left;
    SetBkMode(dc, TRANSPARENT);
    core::SelectedObject selected(dc, manager->GetFont(font));
    const int emptyHeight = MeasureRuns(dc, selected, manager, runs);
    const std::vector<Line> lines = BreakLines(runs, wrap, maxWidth, emptyHeight);
    const SIZE extent = Extent(lines);
    if (style & DT_CALCRECT) {
        rc.right = rc.left + std::min<LONG>(extent.cx, wrap ? maxWidth : extent.cx);
        rc.bottom = rc.top + extent.cy;
        return;
    }
    DrawLines(dc, selected, manager, rc, style, runs, lines, extent.cy);
} catch (...) {
    LogCurrentException(L"Render::DrawHtmlText");
}

}  // namespace DuiLib::Render

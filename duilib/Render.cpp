#include "duilib/Render.h"

#include "core/base/GdiHandles.h"
#include "core/base/Log.h"
#include "duilib/PaintManagerUI.h"
#include "duilib/Parse.h"
#include "duilib/ResourceStore.h"

#include <objidl.h>
#include <gdiplus.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string_view>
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
    bool operator==(const Box&) const = default;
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

// How often a part `from` pixels long may be halved and still be at least
// as long as the place `to` it is drawn into (both at least 1).
int Halvings(int64_t from, int64_t to) {
    int halvings = 0;
    while (halvings < 30 && (to << (halvings + 1)) <= from) ++halvings;
    return halvings;
}

// One direction of a piece: the place [to0, to1) (device pixels) shows
// [from0, from1) of the picture or copy drawn (its pixels).
struct Span {
    double to0, to1, from0, from1;
};

// Source pixels kept either side of what shows, so that interpolation at
// its edges reads the neighbours a draw of the whole piece would read.
constexpr double kMarginPixels = 2;

// The part of `whole` whose place shows inside [shown0, shown1): GDI+ reads
// every pixel of the source it is given, also of a place mostly outside the
// window, however large.
Span ShownPart(const Span& whole, int64_t shown0, int64_t shown1) {
    if (shown0 <= whole.to0 && shown1 >= whole.to1) return whole;
    const double scale = (whole.from1 - whole.from0) / (whole.to1 - whole.to0);
    const double from0 =
        std::max(whole.from0, std::floor(whole.from0 + double(shown0 - whole.to0) * scale) - kMarginPixels);
    const double from1 =
        std::min(whole.from1, std::ceil(whole.from0 + double(shown1 - whole.to0) * scale) + kMarginPixels);
    return {whole.to0 + (from0 - whole.from0) / scale, whole.to0 + (from1 - whole.from0) / scale, from0, from1};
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
    RECT clip;
    const int clipKind = GetClipBox(dc, &clip);
    if (clipKind == NULLREGION || (clipKind != ERROR && !IntersectRect(&visible, &visible, &clip))) return true;
    const Box shows = BoxOf(visible);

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
    auto whole = [&](const Box& to, const Box& from) {
        g.DrawImage(image->bitmap.get(),
                    Gdiplus::Rect(static_cast<INT>(to.left), static_cast<INT>(to.top), static_cast<INT>(to.Width()),
                                  static_cast<INT>(to.Height())),
                    static_cast<INT>(from.left), static_cast<INT>(from.top), static_cast<INT>(from.Width()),
                    static_cast<INT>(from.Height()), Gdiplus::UnitPixel, &attributes);
    };
    // A downloaded picture's piece is drawn from the smallest reduced copy
    // at least as large as its place, and only as far as it shows: what a
    // draw reads is bounded by what it writes, not by the picture's size.
    auto piece = [&](const Box& to, const Box& from) {
        if (to.Empty() || from.Empty()) return;
        if (!image->copies) return whole(to, from);
        const Box shown = ClampTo(to, shows);
        if (shown.Empty()) return;
        const int across = Halvings(from.Width(), to.Width());
        const int down = Halvings(from.Height(), to.Height());
        if (across == 0 && down == 0 && shown == to) return whole(to, from);
        Gdiplus::Bitmap* source = image->copies->Get(*image->bitmap, across, down);
        if (!source) return;
        const double ax = std::ldexp(1.0, -across), ay = std::ldexp(1.0, -down);
        const Span x = ShownPart({double(to.left), double(to.right), from.left * ax, from.right * ax}, shown.left,
                                 shown.right);
        const Span y = ShownPart({double(to.top), double(to.bottom), from.top * ay, from.bottom * ay}, shown.top,
                                 shown.bottom);
        const bool cut = !(shown == to);
        if (cut) {
            g.SetClip(Gdiplus::Rect(static_cast<INT>(shown.left), static_cast<INT>(shown.top),
                                    static_cast<INT>(shown.Width()), static_cast<INT>(shown.Height())));
        }
        g.DrawImage(source,
                    Gdiplus::RectF(static_cast<float>(x.to0), static_cast<float>(y.to0),
                                   static_cast<float>(x.to1 - x.to0), static_cast<float>(y.to1 - y.to0)),
                    static_cast<float>(x.from0), static_cast<float>(y.from0), static_cast<float>(x.from1 - x.from0),
                    static_cast<float>(y.from1 - y.from0), Gdiplus::UnitPixel, &attributes);
        if (cut) g.ResetClip();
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
    size_t start = 0;   // Text: its characters in Markup::text; Image: its name in Markup::names
    size_t length = 0;
    int font = -1;
    DWORD color = 0;
    int width = 0;
    int height = 0;
};

// A marked-up text as runs over one buffer of the characters it shows, so
// that the runs of one font are measured together and the neighbouring runs
// of one look are drawn together.
struct Markup {
    std::wstring text;   // the characters of all Text runs, in order
    std::wstring names;  // the names of all images, in order
    std::vector<Run> runs;
};

bool IsWideChar(wchar_t c) { return c >= 0x2E80; }

Markup ParseMarkup(const std::wstring& source, DWORD color, int font) {
    Markup markup;
    std::vector<int> fonts{font};
    std::vector<DWORD> colors{color};
    // The characters shown since the last tag wait at the end of
    // markup.text, from `pending` on, until a tag or the end cuts them
    // into wrap units: a word with its trailing spaces, or one CJK character.
    size_t pending = 0;
    auto flush = [&] {
        const std::wstring& text = markup.text;
        size_t i = pending;
        while (i < text.size()) {
            size_t j = i + 1;
            if (!IsWideChar(text[i])) {
                while (j < text.size() && text[j] != L' ' && !IsWideChar(text[j])) ++j;
                while (j < text.size() && text[j] == L' ') ++j;
            }
            markup.runs.push_back(Run{Run::Text, i, j - i, fonts.back(), colors.back(), 0, 0});
            i = j;
        }
        pending = text.size();
    };
    auto add = [&](Run::Kind kind, int width = 0) { markup.runs.push_back(Run{kind, 0, 0, -1, 0, width, 0}); };
    // The first '}' at or after i: looked for again only once i has passed
    // it, so a long text of '{' without '}' is read once, not once per '{'.
    size_t nextClose = source.find(L'}');
    size_t i = 0;
    while (i < source.size()) {
        const wchar_t c = source[i];
        if (c == L'\n') {
            flush();
            add(Run::Break);
            ++i;
            continue;
        }
        if (c == L'{' && i + 1 < source.size() && source[i + 1] == L'{') {
            markup.text += L'{';  // "{{" is a brace, never the start of a tag
            i += 2;
            continue;
        }
        if (nextClose != std::wstring::npos && nextClose < i) nextClose = source.find(L'}', i);
        const size_t close = c == L'{' ? nextClose : std::wstring::npos;
        if (close == std::wstring::npos) {
            if (c != L'\r') markup.text += c;
            ++i;
            continue;
        }
        const std::wstring tag = source.substr(i + 1, close - i - 1);
        const std::wstring arg = tag.size() > 2 ? tag.substr(2) : L"";
        flush();
        if (tag.rfind(L"f ", 0) == 0) fonts.push_back(Parse::Int(arg.c_str()));
        else if (tag == L"/f" && fonts.size() > 1) fonts.pop_back();
        else if (tag.rfind(L"c ", 0) == 0) colors.push_back(Parse::Color(arg.c_str()));
        else if (tag == L"/c" && colors.size() > 1) colors.pop_back();
        else if (tag.rfind(L"x ", 0) == 0) add(Run::Space, Parse::Int(arg.c_str()));
        else if (tag.rfind(L"i ", 0) == 0) {
            markup.runs.push_back(Run{Run::Image, markup.names.size(), arg.size(), -1, 0, 0, 0});
            markup.names += arg;
        } else if (tag == L"n") add(Run::Break);
        else markup.text.append(source, i, close - i + 1);  // not a tag: shown as written
        i = close + 1;
    }
    flush();
    return markup;
}

// A line of laid-out runs: [first, last) run indexes, its width and height
// (64 bits: a long text of wide runs passes what an int holds).
struct Line {
    size_t first, last;
    int64_t width, height;
};

// Sizes the text runs of each font with one measure of all their characters
// (a run's width is the difference of two partial widths), so that a long
// text costs a few calls of GDI rather than a few per word. The results
// agree with measuring each run alone: GDI adds the advances of the glyphs.
void MeasureTextRuns(HDC dc, core::SelectedObject& selected, CPaintManagerUI* manager, Markup& markup) {
    std::map<HFONT, std::vector<size_t>> byFont;  // the text runs of each font, in order
    for (size_t i = 0; i < markup.runs.size(); ++i) {
        if (markup.runs[i].kind == Run::Text) byFont[manager->GetFont(markup.runs[i].font)].push_back(i);
    }
    std::wstring chars;
    std::vector<int> widths;  // widths[k]: of the first k + 1 characters
    for (const auto& [font, indexes] : byFont) {
        chars.clear();
        for (const size_t i : indexes) chars.append(markup.text, markup.runs[i].start, markup.runs[i].length);
        widths.assign(chars.size(), 0);
        selected.Select(font);
        SIZE total{};
        GetTextExtentExPointW(dc, chars.data(), static_cast<int>(chars.size()), 0, nullptr, widths.data(), &total);
        TEXTMETRICW tm{};
        GetTextMetricsW(dc, &tm);
        size_t at = 0;
        for (const size_t i : indexes) {
            Run& r = markup.runs[i];
            const int before = at > 0 ? widths[at - 1] : 0;
            at += r.length;
            r.width = widths[at - 1] - before;
            r.height = tm.tmHeight;
        }
    }
}

// Sizes every run in the manager's fonts and DPI; a space is at most
// `maxWidth` wide. Returns the height of a line of the font selected on
// entry, which empty lines take.
int MeasureRuns(HDC dc, core::SelectedObject& selected, CPaintManagerUI* manager, Markup& markup, int maxWidth) {
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    const int emptyHeight = tm.tmHeight;
    MeasureTextRuns(dc, selected, manager, markup);
    std::map<std::wstring, SIZE, std::less<>> images;  // each picture looked up once
    for (auto& r : markup.runs) {
        if (r.kind == Run::Space) {
            r.width = std::clamp(manager->GetDPIObj()->Scale(r.width), 0, std::max(maxWidth, 0));
        } else if (r.kind == Run::Image) {
            const std::wstring_view name(markup.names.data() + r.start, r.length);
            auto it = images.find(name);
            if (it == images.end()) {
                const std::wstring key(name);
                const auto image = ResourceStore::GetImage(key, false, manager->BoundZip());
                const SIZE size = image ? SIZE{manager->GetDPIObj()->Scale(image->width),
                                               manager->GetDPIObj()->Scale(image->height)}
                                        : SIZE{0, 0};
                it = images.emplace(key, size).first;
            }
            r.width = it->second.cx;
            r.height = it->second.cy;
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
// lines and runs outside what the DC shows of rc are not drawn, and the
// neighbouring text runs of one font and colour go out in one call.
void DrawLines(HDC dc, core::SelectedObject& selected, CPaintManagerUI* manager, const RECT& rc, UINT style,
               const Markup& markup, const std::vector<Line>& lines, int64_t totalHeight) {
    const std::vector<Run>& runs = markup.runs;
    const int64_t maxWidth = int64_t(rc.right) - rc.left;
    int64_t y = rc.top;
    if (style & DT_VCENTER) y += (int64_t(rc.bottom) - rc.top - totalHeight) / 2;
    else if (style & DT_BOTTOM) y += int64_t(rc.bottom) - rc.top - totalHeight;
    const core::UniqueRegion clip(CreateRectRgnIndirect(&rc));
    if (!clip) return;
    const core::SavedDcState saved(dc);
    if (ExtSelectClipRgn(dc, clip.get(), RGN_AND) == NULLREGION) return;
    // What can be drawn: rc, and of a tall or wide text what the DC shows.
    RECT visible = rc;
    const int shown = GetClipBox(dc, &visible);
    if (shown == NULLREGION) return;
    if (shown == ERROR) visible = rc;
    for (const auto& l : lines) {
        if (y >= visible.bottom) break;
        if (y + l.height <= visible.top) {
            y += l.height;
            continue;
        }
        int64_t x = rc.left;
        if (style & DT_CENTER) x += (maxWidth - l.width) / 2;
        else if (style & DT_RIGHT) x += maxWidth - l.width;
        for (size_t i = l.first; i < l.last && x < visible.right;) {
            const Run& r = runs[i];
            if (x + r.width <= visible.left) {  // left of what shows (a line aligned right or centred)
                x += r.width;
                ++i;
                continue;
            }
            if (r.kind == Run::Text) {
                // The run and those after it that look the same and follow
                // it in the text.
                size_t end = i + 1;
                int64_t width = r.width;
                while (end < l.last && x + width < visible.right) {
                    const Run& next = runs[end];
                    if (next.kind != Run::Text || next.font != r.font || next.color != r.color ||
                        next.start != runs[end - 1].start + runs[end - 1].length)
                        break;
                    width += next.width;
                    ++end;
                }
                const size_t length = runs[end - 1].start + runs[end - 1].length - r.start;
                selected.Select(manager->GetFont(r.font));
                SetTextColor(dc, RGB((r.color >> 16) & 0xFF, (r.color >> 8) & 0xFF, r.color & 0xFF));
                TextOutW(dc, ToLong(x), ToLong(y + l.height - r.height), markup.text.data() + r.start,
                         static_cast<int>(length));
                x += width;
                i = end;
                continue;
            }
            if (r.kind == Run::Image) {
                const int64_t top = y + (l.height - r.height) / 2;
                const RECT box{ToLong(x), ToLong(top), ToLong(x + r.width), ToLong(top + r.height)};
                DrawImage(dc, manager, box, rc, std::wstring(markup.names, r.start, r.length));
            }
            x += r.width;
            ++i;
        }
        y += l.height;
    }
}

}  // namespace

void DrawHtmlText(HDC dc, CPaintManagerUI* manager, RECT& rc, const std::wstring& text, DWORD argb, int font,
                  UINT style) noexcept try {
    Markup markup = ParseMarkup(text, argb, font);
    const bool wrap = (style & DT_WORDBREAK) != 0;
    const int maxWidth = ToLong(int64_t(rc.right) - rc.left);
    SetBkMode(dc, TRANSPARENT);
    core::SelectedObject selected(dc, manager->GetFont(font));
    const int emptyHeight = MeasureRuns(dc, selected, manager, markup, maxWidth);
    const std::vector<Line> lines = BreakLines(markup.runs, wrap, maxWidth, emptyHeight);
    const Extent extent = ExtentOf(lines);
    if (style & DT_CALCRECT) {
        rc.right = ToLong(rc.left + (wrap ? std::min<int64_t>(extent.width, maxWidth) : extent.width));
        rc.bottom = ToLong(rc.top + extent.height);
        return;
    }
    DrawLines(dc, selected, manager, rc, style, markup, lines, extent.height);
} catch (...) {
    LogCurrentException(L"Render::DrawHtmlText");
}

}  // namespace DuiLib::Render

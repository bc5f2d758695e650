// Drawing primitives of the controls: colours, rounded frames, images named
// by attribute text (with source part, destination, nine-slice corners and
// fade) and texts, plain or with the markup tags {f n} {/f} {c #color} {/c}
// {x n} {i image} {n}. Pixel values are for 96 DPI and scaled by the
// manager's DPI.
#pragma once

#include "duilib/UIDefs.h"

#include <string>

namespace DuiLib::Render {

void FillColor(HDC dc, const RECT& rc, DWORD argb, SIZE round = {0, 0}) noexcept;
// A frame inside rc, `sizes` thick on each side (rounded frames use sizes.left).
void DrawBorder(HDC dc, const RECT& rc, const RECT& sizes, DWORD argb, SIZE round = {0, 0}) noexcept;

// Draws an image given as "name.png" or "file='name.png' source='l,t,r,b'
// dest='l,t,r,b' corner='l,t,r,b' fade='0..255' restype='fullpath'".
// `dest` is cut to rcItem, `source` to the picture, the corners to both;
// what is empty after that, or outside rcPaint and the DC's clipping, draws
// nothing (and loads nothing). A picture of a downloaded archive costs what
// its place shows: a place far smaller than its part is drawn from a
// reduced copy (ReducedCopies.h), and only what shows of a place is drawn.
// False when the image is needed and cannot be loaded.
bool DrawImage(HDC dc, CPaintManagerUI* manager, const RECT& rcItem, const RECT& rcPaint,
               const std::wstring& attr) noexcept;

// Copies the bitmap (not owned, selected into no DC) stretched to `dest`, or
// 1:1 when the sizes agree, drawing only inside `clip`.
void DrawBitmap(HDC dc, HBITMAP bitmap, const RECT& dest, const RECT& clip) noexcept;

// DrawTextW with the manager's font `font` (-1: the default font).
void DrawText(HDC dc, CPaintManagerUI* manager, RECT rc, const std::wstring& text, DWORD argb, int font,
              UINT style) noexcept;
// The same with markup tags ("{{" is a brace of the text, so a text shown
// as written has each "{" doubled); DT_WORDBREAK wraps lines, DT_CALCRECT returns
// the size needed in rc. Text that cannot be laid out (memory ran out) is
// left undrawn.
void DrawHtmlText(HDC dc, CPaintManagerUI* manager, RECT& rc, const std::wstring& text, DWORD argb, int font,
                  UINT style) noexcept;

}  // namespace DuiLib::Render

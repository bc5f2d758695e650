// Owners of GDI+ bitmaps for the windows that draw pictures themselves (the
// canvas, the batch rows): CGdiPlusBitmap holds one bitmap, decoded from a
// file or handed over; CGdiPlusBitmapResource decodes a picture resource of
// a module. Pictures are decoded from memory, after core's check of the
// sizes their headers declare, and the bitmap keeps the stream it was
// decoded from, so the frames of an animation stay readable.
#pragma once

#include "core/base/Handles.h"

#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <memory>

class CGdiPlusBitmap {
public:
    CGdiPlusBitmap() noexcept = default;
    // Takes ownership of `bitmap` (from GdipAlloc, as `new Gdiplus::Bitmap`).
    explicit CGdiPlusBitmap(Gdiplus::Bitmap* bitmap) noexcept : bitmap_(bitmap) {}
    virtual ~CGdiPlusBitmap() = default;
    CGdiPlusBitmap(const CGdiPlusBitmap&) = delete;
    CGdiPlusBitmap& operator=(const CGdiPlusBitmap&) = delete;

    // The bitmap (owned here), null when there is none.
    [[nodiscard]] Gdiplus::Bitmap* get() const noexcept { return bitmap_.get(); }
    Gdiplus::Bitmap* operator->() const noexcept { return bitmap_.get(); }
    explicit operator bool() const noexcept { return bitmap_ != nullptr; }
    // Deletes the bitmap held and takes ownership of `bitmap`.
    void reset(Gdiplus::Bitmap* bitmap = nullptr) noexcept;

    // Decodes the picture file; false, holding nothing, when it cannot be
    // read or decoded.
    [[nodiscard]] bool LoadFile(const wchar_t* path) noexcept;

protected:
    // Decodes a copy of the bytes; false, holding nothing, on failure.
    [[nodiscard]] bool Decode(const void* bytes, size_t size) noexcept;

private:
    core::ComPtr<IStream> stream_;  // what the bitmap reads its frames from
    std::unique_ptr<Gdiplus::Bitmap> bitmap_;
};

class CGdiPlusBitmapResource : public CGdiPlusBitmap {
public:
    // Decodes resource `id` of `type` ("PNG", "GIF") in `module`; false,
    // holding nothing, when it is missing or cannot be decoded.
    [[nodiscard]] bool Load(int id, const char* type, HMODULE module) noexcept;
};

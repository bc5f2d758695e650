/*
 * Decodes pictures into GDI+ bitmaps from file bytes or module resources and keeps each bitmap's
 * stream for as long as the bitmap lives.
 */
#include "app/ui/GdiPlusBitmap.h"

#include "core/base/MemoryStream.h"
#include "core/base/SystemHelpers.h"
#include "core/base/Utilities.h"
#include "core/picture/PictureHeaderCheck.h"

#include <string>

namespace {

// Picture files larger than this are not read: their decoded form could not
// be had in the program's address space anyway.
constexpr uint64_t kMaxPictureFileBytes = 512u << 20;

}  // namespace

void CGdiPlusBitmap::reset(Gdiplus::Bitmap* bitmap) noexcept {
    // The bitmap is deleted before the stream it reads from.
    bitmap_.reset(bitmap);
    stream_.reset();
}

bool CGdiPlusBitmap::LoadFile(const wchar_t* path) noexcept {
    // Clearing first means a failed load holds nothing.
    reset();
    std::string bytes;
    // Files over 512 MiB are not read at all.
    return path && ReadFileBytes(path, bytes, kMaxPictureFileBytes) && Decode(bytes.data(), bytes.size());
}

bool CGdiPlusBitmap::Decode(const void* bytes, size_t size) noexcept {
    reset();
    // The declared sizes are checked before GDI+ sees any bytes.
    if (!bytes || !IsSoundPictureHeader(bytes, size)) return false;
    core::ComPtr<IStream> stream = CreateMemoryStream(bytes, size);
    if (!stream) return false;
    std::unique_ptr<Gdiplus::Bitmap> bitmap(Gdiplus::Bitmap::FromStream(stream.get()));
    if (!bitmap || bitmap->GetLastStatus() != Gdiplus::Ok) return false;
    bitmap_ = std::move(bitmap);
    // The stream is kept alongside the bitmap.
    stream_ = std::move(stream);
    return true;
}

bool CGdiPlusBitmapResource::Load(int id, const char* type, HMODULE module) noexcept {
    DWORD size = 0;
    const void* bytes = GetResourceData(module, id, &size, type);
    // A missing resource clears the held bitmap just as Decode does on failure.
    if (!bytes) {
        reset();
        return false;
    }
    return Decode(bytes, size);
}

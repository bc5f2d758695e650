// The library's process-wide state: module instance, skin folder and
// extension, the current skin archive and the image cache. Every function is
// safe to call from any thread; windows of several threads share it.
#pragma once

#include "duilib/ReducedCopies.h"

#include <windows.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace Gdiplus {
class Bitmap;
}

namespace DuiLib {

// A decoded image (32-bit premultiplied ARGB). GDI+ refuses concurrent use
// of one bitmap, so drawing holds `lock`.
struct ImageEntry {
    std::mutex lock;
    std::unique_ptr<Gdiplus::Bitmap> bitmap;
    int width = 0;
    int height = 0;
    // A downloaded archive's picture is drawn from these, and only as far
    // as it shows (Render.cpp). Null for the program's own pictures, which
    // are drawn whole as they always were: their sizes are the program's.
    std::unique_ptr<ReducedCopies> copies;
};

namespace ResourceStore {

// Nothing here throws: a failure (an allocation included) is the documented
// false, null or empty result, with a line in the log.
void SetInstance(HINSTANCE instance) noexcept;
HINSTANCE GetInstance() noexcept;
void SetSkinPath(const std::wstring& path) noexcept;
std::wstring GetSkinPath() noexcept;
void SetSkinExt(const std::wstring& ext) noexcept;
std::wstring GetSkinExt() noexcept;

// One archive as it was made current (its bytes are not owned). A window
// keeps the one it was built from, whatever is current later. Each time an
// archive is made current it is a new one, also for the same bytes.
struct Archive;
using ArchivePtr = std::shared_ptr<const Archive>;

// Switches the archive (bytes not copied; null or size 0 switches it off).
// A damaged archive is refused: false, and no archive is in use. Bytes that
// lie inside a loaded module (the program's resources) are the program's
// own skin; any other bytes (a downloaded archive) are not.
[[nodiscard]] bool SetZip(const void* data, unsigned size) noexcept;
void GetZip(const void*& data, unsigned& size) noexcept;
// The current archive; null while skin files come from the skin folder.
ArchivePtr CurrentZip() noexcept;

// Files of the skin folder and of the file system are read up to this size.
inline constexpr uint64_t kMaxSkinFileBytes = 256u << 20;

// A skin file or image by name: from `source` when given (its archive, or
// the skin folder when that is null), else from the current archive or the
// skin folder; `fullPath` names a file of the file system instead, which
// is read only for the program's own skin (the skin folder or its own
// archive) and only as an absolute path on a drive ("C:\..."; never a
// network, device or relative path). False for a file over `maxBytes`.
[[nodiscard]] bool LoadFile(const std::wstring& name, bool fullPath, std::string& bytes,
                            const ArchivePtr* source = nullptr, uint64_t maxBytes = kMaxSkinFileBytes) noexcept;

// A cached decoded image, read as LoadFile reads; null when it cannot be
// read or decoded.
std::shared_ptr<ImageEntry> GetImage(const std::wstring& name, bool fullPath,
                                     const ArchivePtr* source = nullptr) noexcept;

// GDI+ for the library's drawing and images: started at first use, false
// when it cannot start (then nothing is drawn with it).
[[nodiscard]] bool StartGdiplus() noexcept;
// Empties the image cache and ends the library's GDI+ session; a later use
// starts it again. Not for DllMain (see ResourceStore.cpp).
void EndGdiplus() noexcept;

}  // namespace ResourceStore
}  // namespace DuiLib

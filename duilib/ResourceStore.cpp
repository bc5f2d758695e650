#include "duilib/ResourceStore.h"

#include "core/base/GdiplusHandles.h"
#include "core/base/Log.h"
#include "core/base/MemoryStream.h"
#include "core/base/Utilities.h"
#include "core/picture/PictureHeaderCheck.h"
#include "core/picture/PngDecode.h"
#include "duilib/PixelBudget.h"
#include "duilib/ZipArchive.h"

#include <atomic>
#include <map>
#include <new>

#ifndef DUILIB_ARCHIVE_PASSWORD
#error "DUILIB_ARCHIVE_PASSWORD must name the skin archive's password"
#endif

namespace DuiLib::ResourceStore {

namespace {

// Pictures of an archive the program was handed (the downloaded toolbox)
// are the service's data, so they pay for the work they cause: each is
// measured on its header before anything decodes it, and the pixels one
// archive has decoded are counted, and those of the reduced copies its
// pictures are drawn from. Far above what a toolbox draws.
constexpr uint64_t kMaxHandedPicturePixels = uint64_t(kMaxPlainPngSide) * kMaxPlainPngSide;
constexpr uint64_t kHandedArchivePixels = 2 * kMaxHandedPicturePixels;
constexpr uint64_t kHandedCopyPixels = kMaxHandedPicturePixels;

}  // namespace

struct Archive {
    const void* data = nullptr;  // not owned
    unsigned size = 0;
    uint64_t serial = 0;  // tells this archive from one made current before at the same address
    bool own = false;     // the program's own skin: its pictures may name files
    ZipArchive zip;
    // What is left of a handed archive's pixels, decoded and in reduced
    // copies. The archive is shared const, and a picture may outlive it in
    // the cache.
    mutable PixelBudget decodedPixels{kHandedArchivePixels};
    std::shared_ptr<PixelBudget> copyPixels;  // null for the own skin
};

namespace {

// A cached image and the archive it came from (none for the skin folder
// and the file system): entries of an archive no window holds any more
// are dropped. A picture that could not be read from its archive or not be
// decoded is kept too, as a null image: an archive's bytes never change,
// and a file's key changes with it, so every control and every paint that
// names it again would only pay again for the same failure.
struct CachedImage {
    std::shared_ptr<ImageEntry> image;  // null: refused
    bool fromArchive = false;
    std::weak_ptr<const Archive> archive;
};

struct State {
    std::mutex lock;
    HINSTANCE instance = nullptr;
    std::wstring skinPath;
    std::wstring skinExt;
    ArchivePtr zip;  // null: skin files come from the skin folder
    uint64_t serials = 0;
    std::map<std::wstring, CachedImage> images;
};

State& GetState() {
    static State state;
    return state;
}

// The library's GDI+ session. A DLL's static objects are destroyed inside
// DllMain, under the loader lock, where GdiplusShutdown must not run: only
// EndGdiplus (CPaintManagerUI::Shutdown, called by the program once its
// windows are gone) ends the session. Without that call it is left running
// to the end of the process.
struct GdiplusState {
    std::mutex lock;
    std::atomic<bool> running{false};
    std::unique_ptr<core::GdiplusSession> session;
    ~GdiplusState() { (void)session.release(); }  // left on purpose: see above
};

GdiplusState& LibraryGdiplus() {
    static GdiplusState state;
    return state;
}

// Bytes inside an image the loader mapped: a module's resources.
bool InsideModule(const void* data, unsigned size) {
    HMODULE first = nullptr, last = nullptr;
    constexpr DWORD flags = GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
    const auto* bytes = static_cast<const char*>(data);
    return GetModuleHandleExW(flags, reinterpret_cast<LPCWSTR>(bytes), &first) &&
           GetModuleHandleExW(flags, reinterpret_cast<LPCWSTR>(bytes + size - 1), &last) && first == last;
}

// "X:\..." and nothing else: no "\\host", "//host", "\\?\", "\\.\",
// "X:relative" or relative path.
bool IsLocalAbsolutePath(const std::wstring& path) {
    return path.size() > 3 && ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z')) &&
           path[1] == L':' && path[2] == L'\\';
}

// A file of the file system is read for the program's own skin only: a
// downloaded skin naming "\\host\share\x.png" would make the system
// connect to that host with the user's credentials.
bool MayReadFullPath(const std::wstring& name, const ArchivePtr& zip) {
    return (!zip || zip->own) && IsLocalAbsolutePath(name);
}

// Images of the archive are known by name and archive; files of the file
// system also by their time of change, so a replaced picture is read again.
std::wstring ImageKey(const std::wstring& name, bool fullPath, uint64_t archive) {
    std::wstring key = name;
    CharLowerBuffW(key.data(), static_cast<DWORD>(key.size()));
    unsigned long long changed = 0;
    WIN32_FILE_ATTRIBUTE_DATA info{};
    if (fullPath && GetFileAttributesExW(name.c_str(), GetFileExInfoStandard, &info)) {
        changed = (static_cast<unsigned long long>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                  info.ftLastWriteTime.dwLowDateTime;
    }
    wchar_t tag[64];
    swprintf(tag, 64, L"|%d|%llu|%llu", fullPath ? 1 : 0, static_cast<unsigned long long>(archive), changed);
    return key + tag;
}

// Why a picture of a handed archive is not decoded; null when it may be.
const wchar_t* HandedRefusal(const std::string& bytes, const Archive& archive) {
    if (!IsSoundPictureHeader(bytes.data(), bytes.size()))
        return L"it declares an impossible size, or more frames or scans than a picture may have";
    const uint64_t pixels = DeclaredPixels(bytes.data(), bytes.size());
    if (pixels == 0) return L"no size it declares could be read";
    if (pixels > kMaxHandedPicturePixels) return L"it declares more pixels than a picture may have";
    if (!archive.decodedPixels.Take(pixels)) return L"the archive's pictures have had all the pixels they may have";
    return nullptr;
}

// `handed`: the archive the bytes came from when the program was handed it,
// else null. Null when the picture is refused or cannot be decoded.
std::unique_ptr<Gdiplus::Bitmap> Decode(const std::wstring& name, const std::string& bytes, const Archive* handed) {
    if (handed) {
        if (const wchar_t* refusal = HandedRefusal(bytes, *handed)) {
            WriteLogLine(L"ResourceStore: %s of a downloaded archive not drawn: %s", name.c_str(), refusal);
            return nullptr;
        }
    } else if (!IsSoundPictureHeader(bytes.data(), bytes.size())) {
        return nullptr;
    }
    // A plain PNG (the skins' own) is decoded here; GDI+ takes the rest, but
    // never a damaged PNG of a handed archive: under Wine it would inflate
    // whatever the stream holds. `plain` holds the pixels of a bitmap made
    // on them until the copy.
    PngPixels plain;
    core::ComPtr<IStream> stream;
    std::unique_ptr<Gdiplus::Bitmap> decoded;
    const PngVerdict png = DecodePlainPng(bytes.data(), bytes.size(), plain);
    if (png == PngVerdict::Decoded) {
        decoded = std::make_unique<Gdiplus::Bitmap>(plain.width, plain.height, plain.width * 4,
                                                    PixelFormat32bppARGB,
                                                    reinterpret_cast<BYTE*>(plain.pixels.data()));
    } else if (png == PngVerdict::Damaged && handed) {
        WriteLogLine(L"ResourceStore: %s of a downloaded archive not drawn: a damaged PNG", name.c_str());
        return nullptr;
    } else {
        stream = CreateMemoryStream(bytes.data(), bytes.size());
        if (!stream) return nullptr;
        decoded.reset(Gdiplus::Bitmap::FromStream(stream.get()));
    }
    std::unique_ptr<Gdiplus::Bitmap> copy;
    if (decoded && decoded->GetLastStatus() == Gdiplus::Ok) {
        // A bitmap made from a stream keeps reading it; draw a copy instead.
        const int w = static_cast<int>(decoded->GetWidth());
        const int h = static_cast<int>(decoded->GetHeight());
        copy = std::make_unique<Gdiplus::Bitmap>(w, h, PixelFormat32bppPARGB);
        if (copy->GetLastStatus() == Gdiplus::Ok) {
            Gdiplus::Graphics g(copy.get());
            g.SetCompositingMode(Gdiplus::CompositingModeSourceCopy);
            g.DrawImage(decoded.get(), 0, 0, w, h);
        } else {
            copy.reset();
        }
    }
    return copy;
}

}  // namespace

bool StartGdiplus() noexcept {
    GdiplusState& g = LibraryGdiplus();
    if (g.running.load(std::memory_order_acquire)) return true;
    std::lock_guard guard(g.lock);
    if (!g.session) {
        std::unique_ptr<core::GdiplusSession> session(new (std::nothrow) core::GdiplusSession);
        if (!session || !session->ok()) return false;
        g.session = std::move(session);
        g.running.store(true, std::memory_order_release);
    }
    return true;
}

void EndGdiplus() noexcept {
    // Cached images are GDI+ objects: they go before GDI+ does.
    std::map<std::wstring, CachedImage> images;
    {
        std::lock_guard guard(GetState().lock);
        images.swap(GetState().images);
    }
    images.clear();
    GdiplusState& g = LibraryGdiplus();
    std::lock_guard guard(g.lock);
    g.running.store(false, std::memory_order_release);
    g.session.reset();
}

void SetInstance(HINSTANCE instance) noexcept {
    std::lock_guard guard(GetState().lock);
    GetState().instance = instance;
}
HINSTANCE GetInstance() noexcept {
    std::lock_guard guard(GetState().lock);
    return GetState().instance;
}
void SetSkinPath(const std::wstring& path) noexcept try {
    std::lock_guard guard(GetState().lock);
    GetState().skinPath = path;
} catch (...) {
    LogCurrentException(L"ResourceStore::SetSkinPath");
}
std::wstring GetSkinPath() noexcept try {
    std::lock_guard guard(GetState().lock);
    return GetState().skinPath;
} catch (...) {
    LogCurrentException(L"ResourceStore::GetSkinPath");
    return std::wstring();
}
void SetSkinExt(const std::wstring& ext) noexcept try {
    std::lock_guard guard(GetState().lock);
    GetState().skinExt = ext;
} catch (...) {
    LogCurrentException(L"ResourceStore::SetSkinExt");
}
std::wstring GetSkinExt() noexcept try {
    std::lock_guard guard(GetState().lock);
    return GetState().skinExt;
} catch (...) {
    LogCurrentException(L"ResourceStore::GetSkinExt");
    return std::wstring();
}

bool SetZip(const void* data, unsigned size) noexcept try {
    std::shared_ptr<Archive> archive;
    if (data && size != 0) {
        auto opened = std::make_shared<Archive>();
        opened->data = data;
        opened->size = size;
        opened->own = InsideModule(data, size);
        if (!opened->own) opened->copyPixels = std::make_shared<PixelBudget>(kHandedCopyPixels);
        if (opened->zip.Open(data, size)) archive = std::move(opened);
    }
    State& s = GetState();
    std::lock_guard guard(s.lock);
    if (archive) archive->serial = ++s.serials;
    s.zip = std::move(archive);
    return s.zip || !data || size == 0;
} catch (...) {
    LogCurrentException(L"ResourceStore::SetZip");
    std::lock_guard guard(GetState().lock);
    GetState().zip.reset();
    return false;
}

void GetZip(const void*& data, unsigned& size) noexcept {
    std::lock_guard guard(GetState().lock);
    const ArchivePtr& zip = GetState().zip;
    data = zip ? zip->data : nullptr;
    size = zip ? zip->size : 0;
}

ArchivePtr CurrentZip() noexcept {
    std::lock_guard guard(GetState().lock);
    return GetState().zip;
}

bool LoadFile(const std::wstring& name, bool fullPath, std::string& bytes, const ArchivePtr* source,
              uint64_t maxBytes) noexcept try {
    bytes.clear();
    if (name.empty()) return false;
    State& s = GetState();
    std::wstring diskPath;
    ArchivePtr zip;
    {
        std::lock_guard guard(s.lock);
        zip = source ? *source : s.zip;
        diskPath = fullPath ? name : s.skinPath + name;
    }
    if (fullPath && !MayReadFullPath(name, zip)) return false;
    // Members are read outside the lock: an archive is only read once open.
    if (!fullPath && zip) return zip->zip.Read(name, DUILIB_ARCHIVE_PASSWORD, bytes, maxBytes);
    return ReadFileBytes(diskPath.c_str(), bytes, maxBytes);
} catch (...) {
    LogCurrentException(L"ResourceStore::LoadFile");
    bytes.clear();
    return false;
}

std::shared_ptr<ImageEntry> GetImage(const std::wstring& name, bool fullPath, const ArchivePtr* source) noexcept try {
    if (name.empty()) return nullptr;
    State& s = GetState();
    const ArchivePtr zip = source ? *source : CurrentZip();
    if (fullPath && !MayReadFullPath(name, zip)) return nullptr;
    const bool fromArchive = !fullPath && zip;
    const std::wstring key = ImageKey(name, fullPath, fromArchive ? zip->serial : 0);
    {
        std::lock_guard guard(s.lock);
        if (auto it = s.images.find(key); it != s.images.end()) return it->second.image;
    }
    // Without GDI+ nothing is decoded, nor known to fail: a later call may
    // start it. A file missing now may be there later.
    if (!StartGdiplus()) return nullptr;
    std::string bytes;
    std::shared_ptr<ImageEntry> entry;
    if (LoadFile(name, fullPath, bytes, &zip)) {
        const Archive* handed = fromArchive && !zip->own ? zip.get() : nullptr;
        auto decoded = std::make_shared<ImageEntry>();
        decoded->bitmap = Decode(name, bytes, handed);
        if (decoded->bitmap) {
            decoded->width = static_cast<int>(decoded->bitmap->GetWidth());
            decoded->height = static_cast<int>(decoded->bitmap->GetHeight());
            if (handed) decoded->copies = std::make_unique<ReducedCopies>(handed->copyPixels, name);
            entry = std::move(decoded);
        }
    } else if (!fromArchive) {
        return nullptr;
    }
    std::lock_guard guard(s.lock);
    std::erase_if(s.images, [](const auto& cached) {
        return cached.second.fromArchive && cached.second.archive.expired();
    });
    CachedImage cached{entry, fromArchive, fromArchive ? zip : ArchivePtr()};
    return s.images.emplace(key, std::move(cached)).first->second.image;
} catch (...) {
    LogCurrentException(L"ResourceStore::GetImage");
    return nullptr;
}

}  // namespace DuiLib::ResourceStore

/*
 * Builds and caches successively halved copies of a decoded GDI+ picture. Each copy averages boxes
 * of its parent copy, or of the locked pixels of the full picture when it has no parent. Get
 * answers from the cache and otherwise calls Make, which recursively makes the missing parents,
 * pays for each copy's pixels from the shared budget and stores every copy it makes. After any
 * failure, Get returns null for every copy not already cached.
 */
#include "duilib/ReducedCopies.h"

#include "core/base/Log.h"

#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <cstdint>
#include <vector>

namespace DuiLib {

// The pixels (premultiplied ARGB, rows from the top) and the bitmap drawn
// from them, which goes first.
struct ReducedCopies::Copy {
    std::vector<uint32_t> pixels;
    int width = 0;
    int height = 0;
    // This member is declared after `pixels`, so it is destroyed first; the bitmap is built over
    // that buffer and must not outlive it.
    std::unique_ptr<Gdiplus::Bitmap> bitmap;
};

namespace {

// A picture's pixels read where they are, for as long as this lives.
class LockedPixels {
public:
    explicit LockedPixels(Gdiplus::Bitmap& bitmap) : bitmap_(bitmap) {
        const Gdiplus::Rect all(0, 0, static_cast<INT>(bitmap.GetWidth()), static_cast<INT>(bitmap.GetHeight()));
        // Row assumes rows follow each other downward, so a lock with a non-positive stride is
        // treated as failed.
        locked_ = bitmap.LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppPARGB, &data_) == Gdiplus::Ok &&
                  data_.Stride > 0;
    }
    ~LockedPixels() {
        if (locked_) bitmap_.UnlockBits(&data_);
    }
    LockedPixels(const LockedPixels&) = delete;
    LockedPixels& operator=(const LockedPixels&) = delete;

    explicit operator bool() const { return locked_; }
    const uint32_t* Row(int y) const {
        return reinterpret_cast<const uint32_t*>(static_cast<const BYTE*>(data_.Scan0) + size_t(y) * data_.Stride);
    }

private:
    Gdiplus::Bitmap& bitmap_;
    Gdiplus::BitmapData data_{};
    bool locked_ = false;
};

// Each pixel of the copy is the mean of the two or four it covers (an edge
// pixel of an odd side covers one, counted twice); the means of
// premultiplied channels are premultiplied again.
template <typename Rows>
void Halve(const Rows& row, int width, int height, bool across, bool down, uint32_t* out, int outWidth,
           int outHeight) {
    // For example, a side of 5 halved gives 3 pixels; the last one reads x0 = 4 and, since 5 is
    // not more than 5, x1 = 4 as well. A direction that is not halved reads each pixel twice, so
    // the pixel is averaged with itself.
    for (int y = 0; y < outHeight; ++y) {
        const int y0 = down ? 2 * y : y;
        const uint32_t* first = row(y0);
        const uint32_t* second = down && y0 + 1 < height ? row(y0 + 1) : first;
        for (int x = 0; x < outWidth; ++x) {
            const int x0 = across ? 2 * x : x;
            const int x1 = across && x0 + 1 < width ? x0 + 1 : x0;
            const uint32_t p[4] = {first[x0], first[x1], second[x0], second[x1]};
            uint32_t mean = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                const uint32_t sum = ((p[0] >> shift) & 0xFF) + ((p[1] >> shift) & 0xFF) + ((p[2] >> shift) & 0xFF) +
                                     ((p[3] >> shift) & 0xFF);
                // Adding 2 rounds the quarter to the nearest value: channel values 1, 2, 2, 2 sum
                // to 7 and give 2.
                mean |= ((sum + 2) / 4) << shift;
            }
            out[size_t(y) * outWidth + x] = mean;
        }
    }
}

}  // namespace

ReducedCopies::ReducedCopies(std::shared_ptr<PixelBudget> budget, std::wstring name) noexcept
    : budget_(std::move(budget)), name_(std::move(name)) {}
ReducedCopies::~ReducedCopies() = default;

Gdiplus::Bitmap* ReducedCopies::Get(Gdiplus::Bitmap& full, int across, int down) noexcept try {
    if (across == 0 && down == 0) return &full;
    if (auto it = copies_.find({across, down}); it != copies_.end()) return it->second->bitmap.get();
    if (failed_) return nullptr;
    const Copy* copy = Make(full, across, down);
    failed_ = !copy;
    return copy ? copy->bitmap.get() : nullptr;
} catch (...) {
    failed_ = true;
    LogCurrentException(L"ReducedCopies::Get");
    return nullptr;
}

// Each copy is made from the one halved once less: along the diagonal
// first, then along the longer way, so that the copies a picture drawn
// small in both directions needs cost a third of its pixels together.
const ReducedCopies::Copy* ReducedCopies::Make(Gdiplus::Bitmap& full, int across, int down) {
    if (auto it = copies_.find({across, down}); it != copies_.end()) return it->second.get();
    // Ties halve both ways. So (1, 1) comes from the full picture, (2, 1) from (1, 1) by halving
    // across only, and (1, 3) from (1, 2). For a 100 x 60 picture, (1, 1) is 50 x 30 and (2, 1) is
    // 25 x 30.
    const bool halveAcross = across >= down;
    const bool halveDown = down >= across;
    const int fromAcross = halveAcross ? across - 1 : across;
    const int fromDown = halveDown ? down - 1 : down;
    const Copy* parent = nullptr;
    int width = static_cast<int>(full.GetWidth());
    int height = static_cast<int>(full.GetHeight());
    if (fromAcross != 0 || fromDown != 0) {
        parent = Make(full, fromAcross, fromDown);
        if (!parent) return nullptr;
        width = parent->width;
        height = parent->height;
    }
    auto copy = std::make_unique<Copy>();
    copy->width = halveAcross ? (width + 1) / 2 : width;
    copy->height = halveDown ? (height + 1) / 2 : height;
    // The copy is paid for before its pixels are allocated, and the product is taken in 64 bits so
    // it cannot wrap.
    if (!budget_->Take(uint64_t(copy->width) * uint64_t(copy->height))) {
        WriteLogLine(L"ResourceStore: %s of a downloaded archive not drawn that small: the archive's pictures have "
                     L"made all the reduced copies they may make",
                     name_.c_str());
        return nullptr;
    }
    copy->pixels.resize(size_t(copy->width) * size_t(copy->height));
    if (parent) {
        // Parent pointers stay valid because the map keeps each Copy behind a unique_ptr and
        // nothing here removes entries.
        const auto row = [parent](int y) { return parent->pixels.data() + size_t(y) * parent->width; };
        Halve(row, width, height, halveAcross, halveDown, copy->pixels.data(), copy->width, copy->height);
    } else {
        // The full picture's pixels stay locked only for this halving and are unlocked when
        // `locked` leaves scope.
        const LockedPixels locked(full);
        if (!locked) {
            WriteLogLine(L"ResourceStore: %s not drawn that small: its pixels could not be read", name_.c_str());
            return nullptr;
        }
        const auto row = [&locked](int y) { return locked.Row(y); };
        Halve(row, width, height, halveAcross, halveDown, copy->pixels.data(), copy->width, copy->height);
    }
    copy->bitmap = std::make_unique<Gdiplus::Bitmap>(copy->width, copy->height, copy->width * 4,
                                                     PixelFormat32bppPARGB,
                                                     reinterpret_cast<BYTE*>(copy->pixels.data()));
    if (copy->bitmap->GetLastStatus() != Gdiplus::Ok) {
        WriteLogLine(L"ResourceStore: %s not drawn that small: GDI+ made no bitmap of its copy", name_.c_str());
        return nullptr;
    }
    // The recursive calls already stored the intermediate copies, so each copy is made once.
    return copies_.emplace(std::pair{across, down}, std::move(copy)).first->second.get();
}

}  // namespace DuiLib

#include "core/picture/ImageLoad.h"

#include "core/base/DibHeader.h"
#include "core/base/GdiHandles.h"
#include "core/base/GdiplusHandles.h"
#include "core/base/Handles.h"
#include "core/base/MemoryStream.h"
#include "core/picture/JpegDecode.h"
#include "core/picture/PictureHeaderCheck.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};

// Rows of a decoded picture are read this many bytes at a time (a row at
// least).
constexpr size_t kBandBytes = 4u << 20;

// sum / count, rounded. In 32 bits where they fit: on x86 a division of
// 64 bits is a call into the runtime, and a fit makes three for each pixel.
uint32_t RoundedMean(uint64_t sum, uint64_t count) {
    const uint64_t rounded = sum + count / 2;
    if ((rounded >> 32) == 0 && (count >> 32) == 0) return uint32_t(rounded) / uint32_t(count);
    return uint32_t(rounded / count);
}

// Area-averaging reduction of a w x h picture to width x height (no larger
// on either side), fed the source's rows from the top: each target pixel is
// the mean of the source pixels it covers. Done here rather than by
// StretchBlt's HALFTONE mode, which not every GDI implements as an average.
// It holds the target, the sums of one target row and the target column of
// each source column, whatever the source's height.
class AreaReducer {
public:
    AreaReducer(int w, int h, int width, int height)
        : h_(h), width_(width), height_(height), column_(size_t(w)), columnWidth_(size_t(width)),
          sums_(size_t(width) * 3), target_(size_t(width) * size_t(height)), rows_(Span(0, h, height)) {
        for (int x = 0; x < width; ++x) {
            const auto [begin, end] = Span(x, w, width);
            columnWidth_[size_t(x)] = end - begin;
            for (int sx = begin; sx < end; ++sx) column_[size_t(sx)] = x;
        }
    }

    // The next source row: w pixels of 32-bit BGRX.
    void Add(const uint32_t* row) {
        for (size_t sx = 0; sx < column_.size(); ++sx) {
            uint64_t* sum = &sums_[size_t(column_[sx]) * 3];
            const uint32_t p = row[sx];
            sum[0] += p & 0xFF;
            sum[1] += (p >> 8) & 0xFF;
            sum[2] += (p >> 16) & 0xFF;
        }
        if (++y_ < rows_.second) return;
        // Every source row of the target row is in.
        uint32_t* out = &target_[size_t(row_) * size_t(width_)];
        for (int x = 0; x < width_; ++x) {
            const uint64_t count = uint64_t(rows_.second - rows_.first) * uint64_t(columnWidth_[size_t(x)]);
            uint64_t* sum = &sums_[size_t(x) * 3];
            uint32_t pixel = 0;
            for (int c = 0; c < 3; ++c) {
                pixel |= RoundedMean(sum[c], count) << (8 * c);
                sum[c] = 0;
            }
            out[x] = pixel;
        }
        if (++row_ < height_) rows_ = Span(row_, h_, height_);
    }

    // Once every source row is in: 32-bit BGRX, rows from the top.
    [[nodiscard]] const std::vector<uint32_t>& Target() const { return target_; }

private:
    using Range = std::pair<int, int>;  // first, one past the last

    // The source pixels that target pixel `index` covers: each source pixel
    // falls in exactly one, as `to` is at most `from`.
    static Range Span(int index, int from, int to) {
        const int begin = int(int64_t(index) * from / to);
        return {begin, std::max(begin + 1, int(int64_t(index + 1) * from / to))};
    }

    int h_;
    int width_;
    int height_;
    std::vector<int> column_;       // the target column of each source column
    std::vector<int> columnWidth_;  // the source columns of each target column
    std::vector<uint64_t> sums_;    // blue, green and red of each target column
    std::vector<uint32_t> target_;
    Range rows_;   // the source rows of target row row_
    int y_ = 0;    // source rows added
    int row_ = 0;  // target rows made
};

// Pixels (32-bit BGRX, rows from the top) as a new screen-compatible bitmap.
core::UniqueGdiObject ToBitmap(HDC screen, const std::vector<uint32_t>& pixels, int width, int height) {
    core::UniqueGdiObject target(CreateCompatibleBitmap(screen, width, height));
    if (!target) return {};
    BITMAPINFO info = core::TopDownDib32(width, height);
    if (SetDIBits(screen, static_cast<HBITMAP>(target.get()), 0, UINT(height), pixels.data(), &info,
                  DIB_RGB_COLORS) != height)
        return {};
    return target;
}

// A pixel of 32-bit ARGB (straight alpha) on opaque white, as BGRX.
uint32_t OnWhite(uint32_t argb) {
    const uint32_t alpha = argb >> 24;
    if (alpha == 0xFF) return argb & 0xFFFFFF;
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t colour = (argb >> shift) & 0xFF;
        out |= ((colour * alpha + 255 * (255 - alpha) + 127) / 255) << shift;
    }
    return out;
}

// A picture GDI+ decoded, with the stream it may read as long as it lives.
struct Decoded {
    core::ComPtr<IStream> stream;
    core::UniqueGdiplusImage image;
    int width = 0;
    int height = 0;
};

// False when GDI+ cannot decode the bytes.
bool DecodeWithGdiplus(const void* bytes, size_t count, Decoded& decoded) {
    decoded.stream = CreateMemoryStream(bytes, count);
    if (!decoded.stream) return false;
    Gdiplus::GpBitmap* bitmap = nullptr;
    if (Gdiplus::DllExports::GdipCreateBitmapFromStream(decoded.stream.get(), &bitmap) != Gdiplus::Ok) return false;
    decoded.image.reset(bitmap);
    UINT width = 0;
    UINT height = 0;
    if (Gdiplus::DllExports::GdipGetImageWidth(bitmap, &width) != Gdiplus::Ok ||
        Gdiplus::DllExports::GdipGetImageHeight(bitmap, &height) != Gdiplus::Ok || width < 1 || height < 1 ||
        width > INT_MAX || height > INT_MAX)
        return false;
    decoded.width = int(width);
    decoded.height = int(height);
    return true;
}

// The decoded picture as a new bitmap on opaque white.
core::UniqueGdiObject WholeOnWhite(const Decoded& decoded) {
    HBITMAP handle = nullptr;
    auto* bitmap = static_cast<Gdiplus::GpBitmap*>(decoded.image.get());
    if (Gdiplus::DllExports::GdipCreateHBITMAPFromBitmap(bitmap, &handle, 0xFFFFFFFF) != Gdiplus::Ok) return {};
    return core::UniqueGdiObject(handle);
}

// The decoded picture on opaque white reduced to a new screen-compatible
// bitmap of width x height. GDI+ converts it a band of rows at a time, so
// that no 32-bit copy of the whole picture is made.
core::UniqueGdiObject ShrinkOnWhite(const Decoded& decoded, int width, int height) {
    core::WindowDc screen(nullptr);
    if (!screen) return {};
    const int w = decoded.width;
    const int h = decoded.height;
    auto* bitmap = static_cast<Gdiplus::GpBitmap*>(decoded.image.get());
    AreaReducer reducer(w, h, width, height);
    const int bandRows = int(std::clamp<size_t>(kBandBytes / (size_t(w) * 4), 1, size_t(h)));
    std::vector<uint32_t> band(size_t(w) * size_t(bandRows));
    for (int top = 0; top < h; top += bandRows) {
        const int rows = std::min(bandRows, h - top);
        Gdiplus::BitmapData data{};
        data.Width = UINT(w);
        data.Height = UINT(rows);
        data.Stride = w * 4;
        data.PixelFormat = PixelFormat32bppARGB;
        data.Scan0 = band.data();
        const Gdiplus::GpRect part(0, top, w, rows);
        if (Gdiplus::DllExports::GdipBitmapLockBits(bitmap, &part,
                                                    Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeUserInputBuf,
                                                    PixelFormat32bppARGB, &data) != Gdiplus::Ok)
            return {};
        Gdiplus::DllExports::GdipBitmapUnlockBits(bitmap, &data);
        for (int y = 0; y < rows; ++y) {
            uint32_t* row = &band[size_t(y) * size_t(w)];
            for (int x = 0; x < w; ++x) row[x] = OnWhite(row[x]);
            reducer.Add(row);
        }
    }
    return ToBitmap(screen.get(), reducer.Target(), width, height);
}

struct Fit {
    int width;
    int height;
    bool shrinks;  // false: the picture fits the box as it is
};

// The picture's size in the box with its proportions kept, never enlarged.
Fit FitInBox(int w, int h, int maxWidth, int maxHeight) {
    const float rw = float(w) / float(maxWidth);
    const float rh = float(h) / float(maxHeight);
    if (rw <= 1.0f && rh <= 1.0f) return {w, h, false};
    Fit fit{maxWidth, maxHeight, true};
    if (rw >= rh)
        fit.height = int(float(h) / rw);
    else
        fit.width = int(float(w) / rh);
    // A sliver of a picture keeps one pixel across.
    fit.width = std::max(fit.width, 1);
    fit.height = std::max(fit.height, 1);
    return fit;
}

// A JPEG far larger than its box, decoded at a reduced size that still
// covers the fitted size and then averaged down like any other picture.
// Nothing when the picture is no such JPEG (GDI+ then decodes it); an empty
// bitmap when it is one that could not be decoded.
std::optional<core::UniqueGdiObject> ReducedJpeg(const void* bytes, size_t count, int maxWidth, int maxHeight,
                                                 Fit& fit) {
    int w = 0;
    int h = 0;
    if (!ReadJpegSize(bytes, count, &w, &h)) return std::nullopt;
    fit = FitInBox(w, h, maxWidth, maxHeight);
    const int reduction = fit.shrinks ? JpegReductionFor(w, h, fit.width, fit.height) : 1;
    if (reduction == 1) return std::nullopt;
    JpegPixels decoded;
    core::WindowDc screen(nullptr);
    if (!DecodeJpegReduced(bytes, count, reduction, decoded) || !screen) return core::UniqueGdiObject();
    AreaReducer reducer(decoded.width, decoded.height, fit.width, fit.height);
    for (int y = 0; y < decoded.height; ++y) reducer.Add(&decoded.pixels[size_t(y) * size_t(decoded.width)]);
    return ToBitmap(screen.get(), reducer.Target(), fit.width, fit.height);
}

// Any picture GDI+ decodes, fitted into the box; an empty bitmap when it
// cannot be.
core::UniqueGdiObject FitWithGdiplus(const void* bytes, size_t count, int maxWidth, int maxHeight, Fit& fit) {
    Decoded decoded;
    if (!DecodeWithGdiplus(bytes, count, decoded)) return {};
    fit = FitInBox(decoded.width, decoded.height, maxWidth, maxHeight);
    return fit.shrinks ? ShrinkOnWhite(decoded, fit.width, fit.height) : WholeOnWhite(decoded);
}

}  // namespace

bool LoadHBitmapFit(const void* bytes, size_t count, int maxWidth, int maxHeight, HBITMAP* bitmap, int* width,
                    int* height) noexcept {
    if (!bitmap) return false;
    *bitmap = nullptr;
    if (!bytes || count == 0 || count > MAXDWORD || maxWidth < 1 || maxHeight < 1) return false;
    // Before any decoder, libjpeg-turbo's too, walks a JPEG's scans.
    if (!IsSoundPictureHeader(bytes, count)) return false;
    Fit fit{};
    core::UniqueGdiObject result;
    try {
        if (auto reduced = ReducedJpeg(bytes, count, maxWidth, maxHeight, fit))
            result = std::move(*reduced);
        else
            result = FitWithGdiplus(bytes, count, maxWidth, maxHeight, fit);
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    if (!result) return false;
    *bitmap = static_cast<HBITMAP>(result.release());
    if (width) *width = fit.width;
    if (height) *height = fit.height;
    return true;
}

bool LoadHBitmapFileFit(const wchar_t* path, int maxWidth, int maxHeight, HBITMAP* bitmap, int* width,
                        int* height) noexcept {
    if (bitmap) *bitmap = nullptr;
    std::unique_ptr<FILE, FileCloser> file(_wfopen(path, L"rb"));
    if (!file || _fseeki64(file.get(), 0, SEEK_END) != 0) return false;
    const long long size = _ftelli64(file.get());
    if (size <= 0 || size > MAXDWORD || _fseeki64(file.get(), 0, SEEK_SET) != 0) return false;
    std::vector<char> bytes;
    try {
        bytes.resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) return false;
    file.reset();
    return LoadHBitmapFit(bytes.data(), bytes.size(), maxWidth, maxHeight, bitmap, width, height);
}

#include "core/picture/ImageLoad.h"

#include "core/base/DibHeader.h"
#include "core/base/GdiHandles.h"
#include "core/base/GdiplusHandles.h"
#include "core/base/Handles.h"
#include "core/base/MemoryStream.h"
#include "core/picture/JpegDecode.h"
#include "core/picture/PictureHeaderCheck.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace {

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};

// Decodes the bytes with GDI+ into a bitmap on opaque white.
core::UniqueGdiObject Decode(const void* bytes, size_t count) {
    if (!IsSoundPictureHeader(bytes, count)) return {};
    core::ComPtr<IStream> stream = CreateMemoryStream(bytes, count);
    if (!stream) return {};
    Gdiplus::GpBitmap* decoded = nullptr;
    if (Gdiplus::DllExports::GdipCreateBitmapFromStream(stream.get(), &decoded) != Gdiplus::Ok) return {};
    core::UniqueGdiplusImage image(decoded);
    HBITMAP handle = nullptr;
    if (Gdiplus::DllExports::GdipCreateHBITMAPFromBitmap(decoded, &handle, 0xFFFFFFFF) != Gdiplus::Ok) return {};
    return core::UniqueGdiObject(handle);
}

// The bitmap's pixels as 32-bit BGRX, rows from the top; empty on failure.
std::vector<uint32_t> ReadPixels(HDC screen, HBITMAP bitmap, int w, int h) {
    BITMAPINFO info = core::TopDownDib32(w, h);
    std::vector<uint32_t> pixels(size_t(w) * size_t(h));
    if (GetDIBits(screen, bitmap, 0, UINT(h), pixels.data(), &info, DIB_RGB_COLORS) != h) return {};
    return pixels;
}

// Area-averaging reduction: each target pixel is the mean of the source
// pixels it covers. Done here rather than by StretchBlt's HALFTONE mode,
// which not every GDI implements as an average.
std::vector<uint32_t> AverageDown(const std::vector<uint32_t>& source, int w, int h, int width, int height) {
    auto span = [](int index, int from, int to) {
        const int begin = int(int64_t(index) * from / to);
        const int end = std::max(begin + 1, int(int64_t(index + 1) * from / to));
        return std::pair{begin, end};
    };
    // Columns first: one row of channel sums per source row.
    std::vector<uint64_t> columns(size_t(width) * size_t(h) * 3);
    std::vector<int> columnCount(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x) {
        const auto [begin, end] = span(x, w, width);
        columnCount[x] = end - begin;
        for (int y = 0; y < h; ++y) {
            uint64_t* sum = &columns[(size_t(y) * width + x) * 3];
            for (int sx = begin; sx < end; ++sx) {
                const uint32_t p = source[size_t(y) * w + sx];
                sum[0] += p & 0xFF;
                sum[1] += (p >> 8) & 0xFF;
                sum[2] += (p >> 16) & 0xFF;
            }
        }
    }
    std::vector<uint32_t> target(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
        const auto [begin, end] = span(y, h, height);
        for (int x = 0; x < width; ++x) {
            uint64_t sum[3] = {};
            for (int sy = begin; sy < end; ++sy) {
                for (int c = 0; c < 3; ++c) sum[c] += columns[(size_t(sy) * width + x) * 3 + c];
            }
            const uint64_t count = uint64_t(end - begin) * uint64_t(columnCount[x]);
            uint32_t pixel = 0;
            for (int c = 0; c < 3; ++c) pixel |= uint32_t((sum[c] + count / 2) / count) << (8 * c);
            target[size_t(y) * width + x] = pixel;
        }
    }
    return target;
}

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

// `source` (w x h) reduced to a new screen-compatible bitmap of width x height.
core::UniqueGdiObject Shrink(HBITMAP source, int w, int h, int width, int height) {
    core::WindowDc screen(nullptr);
    if (!screen) return {};
    const std::vector<uint32_t> pixels = ReadPixels(screen.get(), source, w, h);
    if (pixels.empty()) return {};
    return ToBitmap(screen.get(), AverageDown(pixels, w, h, width, height), width, height);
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
    return ToBitmap(screen.get(), AverageDown(decoded.pixels, decoded.width, decoded.height, fit.width, fit.height),
                    fit.width, fit.height);
}

}  // namespace

bool LoadHBitmapFit(const void* bytes, size_t count, int maxWidth, int maxHeight, HBITMAP* bitmap, int* width,
                    int* height) {
    if (!bitmap) return false;
    *bitmap = nullptr;
    if (!bytes || count == 0 || count > MAXDWORD || maxWidth < 1 || maxHeight < 1) return false;
    Fit fit{};
    core::UniqueGdiObject result;
    if (auto reduced = ReducedJpeg(bytes, count, maxWidth, maxHeight, fit)) {
        result = std::move(*reduced);
        if (!result) return false;
    } else {
        result = Decode(bytes, count);
        BITMAP info{};
        if (!result || !GetObjectW(result.get(), sizeof info, &info) || info.bmWidth < 1 || info.bmHeight < 1)
            return false;
        fit = FitInBox(info.bmWidth, info.bmHeight, maxWidth, maxHeight);
        if (fit.shrinks) {
            result = Shrink(static_cast<HBITMAP>(result.get()), info.bmWidth, info.bmHeight, fit.width, fit.height);
            if (!result) return false;
        }
    }
    *bitmap = static_cast<HBITMAP>(result.release());
    if (width) *width = fit.width;
    if (height) *height = fit.height;
    return true;
}

bool LoadHBitmapFileFit(const wchar_t* path, int maxWidth, int maxHeight, HBITMAP* bitmap, int* width, int* height) {
    if (bitmap) *bitmap = nullptr;
    std::unique_ptr<FILE, FileCloser> file(_wfopen(path, L"rb"));
    if (!file || _fseeki64(file.get(), 0, SEEK_END) != 0) return false;
    const long long size = _ftelli64(file.get());
    if (size <= 0 || size > MAXDWORD || _fseeki64(file.get(), 0, SEEK_SET) != 0) return false;
    std::vector<char> bytes(static_cast<size_t>(size));
    if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) return false;
    file.reset();
    return LoadHBitmapFit(bytes.data(), bytes.size(), maxWidth, maxHeight, bitmap, width, height);
}

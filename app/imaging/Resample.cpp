/*
 * Scales an area of one picture into another in two separable passes. MakeTaps turns each axis
 * into per-target-pixel lists of source indices and weights. Resample then splits the target rows
 * into 32-row chunks and spreads the chunks over threads with ParallelFor. For each chunk it first
 * scales every needed source row across into premultiplied floats, then combines those rows down
 * into the target. Each thread gets its own band and line scratch, allocated before any work, so a
 * memory failure is reported before dst is touched.
 */
#include "app/imaging/Resample.h"

#include "app/imaging/Parallel.h"
#include "app/imaging/Simd.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <vector>

namespace imaging {
namespace {

// The source pixels one target pixel takes along one axis, and their weights.
struct Taps {
    std::vector<int> first;     // per target pixel: first source index
    std::vector<int> count;     // per target pixel: number of taps
    std::vector<int> offset;    // per target pixel: where its weights start
    std::vector<float> weight;  // weights, summing to 1 per target pixel
};

// Source pixel k covers [k, k + 1) along the axis; the border pixels reach
// on outwards, which repeats them beyond the picture.
Taps MakeTaps(double start, double length, int sourceSize, int targetSize) {
    Taps taps;
    taps.first.resize(targetSize);
    taps.count.resize(targetSize);
    taps.offset.resize(targetSize);
    // step is source pixels per target pixel; above 1 the axis shrinks and takes the area branch,
    // otherwise the bilinear one.
    const double step = length / targetSize;
    const double inf = std::numeric_limits<double>::infinity();
    // Clamping indices into the source is what repeats the border pixels for positions outside it.
    auto index = [&](double k) { return int(std::clamp(k, 0.0, double(sourceSize - 1))); };
    std::vector<double> w;
    for (int i = 0; i < targetSize; ++i) {
        w.clear();
        int first;
        // Example, 4 source pixels into 2 (start 0, length 4): step is 2, so target 0 covers [0,
        // 2) and takes source 0 and 1 at weight 1 each, normalised to 0.5 and 0.5.
        if (step > 1.0) {
            const double a = start + i * step;
            const double b = a + step;
            first = index(std::floor(a));
            const int last = index(std::ceil(b) - 1);
            for (int k = first; k <= last; ++k) {
                // The border pixels reach to infinity, so any part of the area outside the picture
                // counts towards them.
                const double from = k == 0 ? -inf : k;
                const double to = k == sourceSize - 1 ? inf : k + 1;
                w.push_back(std::max(0.0, std::min(b, to) - std::max(a, from)));
            }
        } else {
            // Example, 2 source pixels into 4: step is 0.5. Target 1 has centre 0.25, which gives
            // weights 0.75 and 0.25 on sources 0 and 1. Target 0 has centre -0.25, whose two
            // neighbours clamp to the same pixel, so it gets a single weight of 1.
            const double centre = start + (i + 0.5) * step - 0.5;
            const double left = std::floor(centre);
            first = index(left);
            if (index(left + 1) == first)
                w = {1.0};
            else
                w = {1.0 - (centre - left), centre - left};
        }
        // Dividing by the total makes each pixel's weights sum to 1 even where partial coverage
        // left them short.
        double total = 0.0;
        for (double f : w) total += f;
        taps.first[i] = first;
        taps.count[i] = int(w.size());
        taps.offset[i] = int(taps.weight.size());
        for (double f : w) taps.weight.push_back(float(f / total));
    }
    return taps;
}

// Colours c * a, alpha a * 255: exact in single precision.
inline __m128 Premultiplied(uint32_t argb) {
    const __m128 v = simd::Floats(argb);
    // Lane 3 holds alpha; multiplying by alpha with that lane replaced by 255 gives c * a and a *
    // 255. Neither can exceed 65025, which fits in a float's 24-bit mantissa.
    return _mm_mul_ps(v, simd::WithAlpha(simd::Broadcast(v, 3), _mm_set1_ps(255.0f)));
}

}  // namespace

bool Resample(const PixelView& src, const SourceRect& from, const PixelView& dst) {
    // The negated comparisons also reject NaN sizes.
    if (src.empty() || dst.empty() || !(from.width > 0) || !(from.height > 0)) return false;
    if (!std::isfinite(from.x) || !std::isfinite(from.y) || !std::isfinite(from.width) ||
        !std::isfinite(from.height))
        return false;
    // Target rows go in chunks; a chunk first scales its source rows across
    // into the band of its thread, then reads the band down.
    constexpr int kChunkRows = 32;
    // Example: 100 target rows give 4 chunks (32, 32, 32 and 4 rows); with 8 threads, only 4 parts
    // are made.
    const int chunks = (dst.height + kChunkRows - 1) / kChunkRows;
    const int parts = std::min(ThreadCount(), chunks);
    Taps across, down;
    std::vector<simd::AlignedBuffer> bands, lines;
    // sourceRows relies on down.first never decreasing, which MakeTaps gives. The chunk's first
    // target row therefore reads the lowest source row, and the result is how many source rows the
    // chunk spans.
    auto sourceRows = [&](int chunk, int& firstRow) {
        const int y0 = chunk * kChunkRows;
        const int y1 = std::min(y0 + kChunkRows, dst.height);
        firstRow = down.first[y0];
        int last = firstRow;
        for (int y = y0; y < y1; ++y) last = std::max(last, down.first[y] + down.count[y]);
        return last - firstRow;
    };
    try {
        across = MakeTaps(from.x, from.width, src.width, dst.width);
        down = MakeTaps(from.y, from.height, src.height, dst.height);
        int maxRows = 0;
        // Every band is sized for the chunk that spans the most source rows, so any chunk fits
        // whichever part runs it.
        for (int chunk = 0, first = 0; chunk < chunks; ++chunk) maxRows = std::max(maxRows, sourceRows(chunk, first));
        for (int part = 0; part < parts; ++part) {
            bands.emplace_back(size_t(maxRows) * dst.width);
            // line is indexed by source column, hence it holds src.width registers.
            lines.emplace_back(size_t(src.width));
        }
    } catch (const std::bad_alloc&) {
        // This return comes before any part runs, so dst is left as it was.
        return false;
    }
    ParallelFor(parts, [&](int part) {
        __m128* band = bands[part].floats();
        __m128* line = lines[part].floats();
        // Only the source columns that some target pixel reads are converted into line.
        const int x0 = across.first[0];
        const int x1 = across.first[dst.width - 1] + across.count[dst.width - 1];
        // Each part takes a contiguous run of chunks: 10 chunks over 4 parts go 0-1, 2-4, 5-6 and
        // 7-9.
        for (int chunk = chunks * part / parts; chunk < chunks * (part + 1) / parts; ++chunk) {
            int firstRow = 0;
            const int rows = sourceRows(chunk, firstRow);
            for (int r = 0; r < rows; ++r) {
                const uint32_t* in = src.row(firstRow + r);
                for (int x = x0; x < x1; ++x) line[x] = Premultiplied(in[x]);
                __m128* out = band + size_t(r) * dst.width;
                for (int x = 0; x < dst.width; ++x) {
                    const float* w = across.weight.data() + across.offset[x];
                    const __m128* p = line + across.first[x];
                    __m128 sum = _mm_mul_ps(p[0], _mm_set1_ps(w[0]));
                    for (int k = 1; k < across.count[x]; ++k) sum = _mm_add_ps(sum, _mm_mul_ps(p[k], _mm_set1_ps(w[k])));
                    out[x] = sum;
                }
            }
            const int y0 = chunk * kChunkRows;
            for (int y = y0; y < std::min(y0 + kChunkRows, dst.height); ++y) {
                const float* w = down.weight.data() + down.offset[y];
                // down.first[y] - firstRow maps the source row to its band row; consecutive taps
                // lie dst.width registers apart.
                const __m128* in = band + size_t(down.first[y] - firstRow) * dst.width;
                uint32_t* out = dst.row(y);
                for (int x = 0; x < dst.width; ++x) {
                    __m128 sum = _mm_mul_ps(in[x], _mm_set1_ps(w[0]));
                    for (int k = 1; k < down.count[y]; ++k)
                        sum = _mm_add_ps(sum, _mm_mul_ps(in[x + size_t(k) * dst.width], _mm_set1_ps(w[k])));
                    // Passing 255 undoes the a * 255 scaling of the alpha lane, while the colours
                    // are divided by alpha.
                    out[x] = simd::StraightFromPremultiplied(sum, 255.0f);
                }
            }
        }
    });
    return true;
}

bool Resample(const PixelView& src, const PixelView& dst) {
    return Resample(src, SourceRect{0, 0, double(src.width), double(src.height)}, dst);
}

}  // namespace imaging

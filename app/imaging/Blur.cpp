#include "app/imaging/Blur.h"

#include "app/imaging/Parallel.h"
#include "app/imaging/Simd.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace imaging {
namespace {

// Columns handled together by the vertical passes: their running sums stay in
// the cache while the passes walk down the picture.
constexpr int kStripWidth = 16;

struct Boxes {
    int half[3];
    int reach;  // sum of the half-widths: how far the blur spreads
};

Boxes BoxesFor(float radius) {
    Boxes boxes{};
    if (!(radius > 0.0f)) return boxes;  // also NaN
    const int r = int(std::lround(std::min(radius, 255.0f)));
    for (int i = 0; i < 3; ++i) boxes.half[i] = r / 3 + (i < r % 3 ? 1 : 0);
    boxes.reach = r;
    return boxes;
}

// One pixel as four int32 lanes B, G, R, A; horizontally the colours are
// premultiplied as c * a and alpha as a * 255 (exact, no rounding).
inline __m128i PremultipliedLanes(uint32_t argb) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i c16 = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(argb)), zero);
    const __m128i a16 = _mm_insert_epi16(_mm_shufflelo_epi16(c16, _MM_SHUFFLE(3, 3, 3, 3)), 255, 3);
    return _mm_unpacklo_epi16(_mm_mullo_epi16(c16, a16), zero);
}

inline __m128i Average(__m128i sum, __m128 scale) {
    return _mm_cvtps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(sum), scale));
}

// out[i] = mean of in[i .. i + 2h] for i < count (in holds count + 2h items).
void BoxRow(const __m128i* in, __m128i* out, int count, int h) {
    const __m128 scale = _mm_set1_ps(1.0f / float(2 * h + 1));
    __m128i sum = _mm_setzero_si128();
    for (int k = 0; k < 2 * h; ++k) sum = _mm_add_epi32(sum, _mm_loadu_si128(in + k));
    for (int i = 0; i < count; ++i) {
        sum = _mm_add_epi32(sum, _mm_loadu_si128(in + i + 2 * h));
        _mm_storeu_si128(out + i, Average(sum, scale));
        sum = _mm_sub_epi32(sum, _mm_loadu_si128(in + i));
    }
}

// The same down the rows of a strip `lanes` pixels wide.
void BoxColumns(const __m128i* in, __m128i* out, __m128i* sums, int rows, int lanes, int h) {
    const __m128 scale = _mm_set1_ps(1.0f / float(2 * h + 1));
    for (int x = 0; x < lanes; ++x) sums[x] = _mm_setzero_si128();
    for (int k = 0; k < 2 * h; ++k)
        for (int x = 0; x < lanes; ++x) sums[x] = _mm_add_epi32(sums[x], _mm_loadu_si128(in + k * lanes + x));
    for (int y = 0; y < rows; ++y) {
        const __m128i* enter = in + (y + 2 * h) * lanes;
        const __m128i* leave = in + y * lanes;
        __m128i* dst = out + y * lanes;
        for (int x = 0; x < lanes; ++x) {
            const __m128i s = _mm_add_epi32(sums[x], _mm_loadu_si128(enter + x));
            _mm_storeu_si128(dst + x, Average(s, scale));
            sums[x] = _mm_sub_epi32(s, _mm_loadu_si128(leave + x));
        }
    }
}

// Runs the three boxes over `count` items padded by `reach` on each side,
// ping-ponging between a and b; returns where the result landed.
template <typename Pass>
__m128i* RunBoxes(const Boxes& boxes, __m128i* a, __m128i* b, int count, Pass pass) {
    int length = count + 2 * boxes.reach;
    for (int h : boxes.half) {
        if (h == 0) continue;
        length -= 2 * h;
        pass(a, b, length, h);
        std::swap(a, b);
    }
    return a;
}

// Scratch of one thread.
struct Scratch {
    simd::AlignedBuffer<__m128i> a, b, sums;
};

class BoxBlur {
public:
    BoxBlur(const PixelView& image, const Boxes& boxes, bool expandEdge)
        : image_(image), boxes_(boxes), expand_(expandEdge) {}

    [[nodiscard]] bool Run() {
        const int parts = std::min({ThreadCount(), image_.height, 64});
        const int strips = (image_.width + kStripWidth - 1) / kStripWidth;
        try {
            if (!expand_) alpha_.resize(size_t(image_.width) * image_.height);
            const size_t rowItems = size_t(image_.width) + 2 * boxes_.reach;
            const size_t stripItems = (size_t(image_.height) + 2 * boxes_.reach) * kStripWidth;
            scratch_.resize(parts);
            for (auto& s : scratch_) {
                s.a = simd::AlignedBuffer<__m128i>(std::max(rowItems, stripItems));
                s.b = simd::AlignedBuffer<__m128i>(std::max(rowItems, stripItems));
                s.sums = simd::AlignedBuffer<__m128i>(kStripWidth);
            }
        } catch (const std::bad_alloc&) {
            return false;
        }
        ParallelFor(parts, [&](int part) {
            for (int y = image_.height * part / parts; y < image_.height * (part + 1) / parts; ++y)
                BlurRow(scratch_[part], y);
        });
        const int stripParts = std::min(parts, strips);
        ParallelFor(stripParts, [&](int part) {
            for (int s = strips * part / stripParts; s < strips * (part + 1) / stripParts; ++s)
                BlurStrip(scratch_[part], s * kStripWidth);
        });
        return true;
    }

private:
    // Horizontal passes; the row is left premultiplied (8 bits) for the vertical ones.
    void BlurRow(Scratch& s, int y) {
        uint32_t* row = image_.row(y);
        const int w = image_.width;
        const int reach = boxes_.reach;
        __m128i* line = s.a.data();
        for (int i = 0; i < reach; ++i) {
            line[i] = expand_ ? _mm_setzero_si128() : PremultipliedLanes(row[0]);
            line[reach + w + i] = expand_ ? _mm_setzero_si128() : PremultipliedLanes(row[w - 1]);
        }
        for (int x = 0; x < w; ++x) line[reach + x] = PremultipliedLanes(row[x]);
        if (!expand_) {
            uint8_t* alpha = alpha_.data() + size_t(y) * w;
            for (int x = 0; x < w; ++x) alpha[x] = uint8_t(row[x] >> 24);
        }
        const __m128i* out = RunBoxes(boxes_, s.a.data(), s.b.data(), w, BoxRow);
        const __m128 to8 = _mm_set1_ps(1.0f / 255.0f);
        for (int x = 0; x < w; ++x) row[x] = simd::Pack(Average(_mm_loadu_si128(out + x), to8));
    }

    // Vertical passes over columns x0 .. x0 + kStripWidth, then back to straight colours.
    void BlurStrip(Scratch& s, int x0) {
        const int lanes = std::min(kStripWidth, image_.width - x0);
        const int h = image_.height;
        const int reach = boxes_.reach;
        __m128i* in = s.a.data();
        for (int r = 0; r < h + 2 * reach; ++r) {
            const int y = r - reach;
            __m128i* dst = in + r * lanes;
            if (expand_ && (y < 0 || y >= h)) {
                for (int x = 0; x < lanes; ++x) dst[x] = _mm_setzero_si128();
                continue;
            }
            const uint32_t* src = image_.row(std::clamp(y, 0, h - 1)) + x0;
            for (int x = 0; x < lanes; ++x) dst[x] = _mm_slli_epi32(simd::Lanes(src[x]), 8);
        }
        __m128i* sums = s.sums.data();
        const __m128i* out = RunBoxes(boxes_, s.a.data(), s.b.data(), h, [&](const __m128i* i, __m128i* o, int rows, int half) {
            BoxColumns(i, o, sums, rows, lanes, half);
        });
        for (int y = 0; y < h; ++y) {
            uint32_t* row = image_.row(y) + x0;
            const uint8_t* alpha = expand_ ? nullptr : alpha_.data() + size_t(y) * image_.width + x0;
            for (int x = 0; x < lanes; ++x) {
                uint32_t px = simd::StraightFromPremultiplied(_mm_cvtepi32_ps(out[y * lanes + x]), 256.0f);
                if (alpha && alpha[x] < (px >> 24)) px = alpha[x] ? (px & 0x00FFFFFF) | (uint32_t(alpha[x]) << 24) : 0;
                row[x] = px;
            }
        }
    }

    const PixelView image_;
    const Boxes boxes_;
    const bool expand_;
    std::vector<uint8_t> alpha_;  // original alpha, for clipping without expandEdge
    std::vector<Scratch> scratch_;
};

}  // namespace

bool ApplyBlur(const PixelView& image, const BlurParams& params) {
    const Boxes boxes = BoxesFor(params.radius);
    if (boxes.reach == 0 || image.empty()) return true;
    BoxBlur blur(image, boxes, params.expandEdge != FALSE);
    return blur.Run();
}

}  // namespace imaging

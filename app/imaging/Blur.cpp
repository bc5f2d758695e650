#include "app/imaging/Blur.h"

#include "app/imaging/Parallel.h"
#include "app/imaging/Simd.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace imaging {
namespace {

// Columns handled together by the vertical boxes: wide enough for whole cache
// lines of each row, narrow enough for their rings to stay in the cache.
constexpr int kStripWidth = 128;

struct Boxes {
    int half[3];
    int reach;   // sum of the half-widths: how far the blur spreads
    int weight;  // product of the box widths: what the three running sums add up to
};

Boxes BoxesFor(float radius) {
    Boxes boxes{};
    if (!(radius > 0.0f)) return boxes;  // also NaN
    const int r = int(std::lround(std::min(radius, 255.0f)));
    boxes.reach = r;
    boxes.weight = 1;
    for (int i = 0; i < 3; ++i) {
        boxes.half[i] = r / 3 + (i < r % 3 ? 1 : 0);
        boxes.weight *= 2 * boxes.half[i] + 1;
    }
    return boxes;
}

// One pixel as four int32 lanes B, G, R, A with the colours premultiplied by
// alpha, rounded to 8 bits: c * a / 255 exactly rounded.
inline __m128i PremultipliedLanes(uint32_t argb) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i c16 = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(argb)), zero);
    const __m128i a16 = _mm_insert_epi16(_mm_shufflelo_epi16(c16, _MM_SHUFFLE(3, 3, 3, 3)), 255, 3);
    __m128i t = _mm_add_epi16(_mm_mullo_epi16(c16, a16), _mm_set1_epi16(128));
    t = _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
    return _mm_unpacklo_epi16(t, zero);
}

// A horizontal box: the last 2h + 1 pixels pushed, in a ring, and their sum.
struct LineBox {
    __m128i* ring;  // not owned: size items
    int size;
    int next = 0;  // slot of the coming pixel
    __m128i sum = _mm_setzero_si128();

    // Adds v; once full (`full`: size pixels are in), v becomes the sum and
    // the oldest pixel leaves it.
    template <bool full>
    void Push(__m128i& v) {
        const int after = next + 1 == size ? 0 : next + 1;
        const __m128i s = _mm_add_epi32(sum, v);
        sum = full ? _mm_sub_epi32(s, ring[after]) : s;
        ring[next] = v;
        next = after;
        v = s;
    }
};

// A vertical box over a strip: the last 2h + 1 rows pushed, in a ring, and
// their running sum.
class RowBox {
public:
    RowBox() = default;
    RowBox(int h, int lanes, __m128i* memory) : size_(2 * h + 1), lanes_(lanes), ring_(memory) {
        sums_ = ring_ + size_ * lanes_;
        out_ = sums_ + lanes_;
        for (int x = 0; x < lanes_; ++x) sums_[x] = _mm_setzero_si128();
    }
    static size_t Items(int h, int lanes) { return size_t(2 * h + 3) * lanes; }

    // The sum of the last 2h + 1 rows once that many have been pushed, else null.
    const __m128i* Push(const __m128i* row) {
        const bool full = Full();
        __m128i* slot = Slot();
        const __m128i* oldest = Oldest();
        Advance();
        for (int x = 0; x < lanes_; ++x) {
            const __m128i s = _mm_add_epi32(sums_[x], row[x]);
            if (full) {
                out_[x] = s;
                sums_[x] = _mm_sub_epi32(s, oldest[x]);
            } else {
                sums_[x] = s;
            }
            slot[x] = row[x];
        }
        return full ? out_ : nullptr;
    }

    // A full box's push, spelled out for BoxBlur::SteadyRow: add the row to
    // the sums, emit them, take the oldest row out, keep the row in Slot().
    [[nodiscard]] bool Full() const { return pushed_ + 1 >= size_; }
    [[nodiscard]] __m128i* Slot() const { return ring_ + (pushed_ % size_) * lanes_; }
    [[nodiscard]] const __m128i* Oldest() const { return ring_ + ((pushed_ + 1) % size_) * lanes_; }
    [[nodiscard]] __m128i* Sums() const { return sums_; }
    void Advance() { ++pushed_; }

private:
    int size_ = 1;
    int lanes_ = 0;
    __m128i* ring_ = nullptr;  // not owned: size_ rows, then the sums, then the output row
    __m128i* sums_ = nullptr;
    __m128i* out_ = nullptr;
    int pushed_ = 0;
};

class BoxBlur {
public:
    BoxBlur(const PixelView& image, const Boxes& boxes, bool expandEdge)
        : image_(image), boxes_(boxes), expand_(expandEdge) {}

    [[nodiscard]] bool Run() {
        // Small pictures are not worth waking the other threads for.
        const bool small = (long long)image_.width * image_.height < (1 << 16);
        const int parts = small ? 1 : std::min(ThreadCount(), image_.height);
        const int strips = (image_.width + kStripWidth - 1) / kStripWidth;
        try {
            if (!expand_) alpha_.resize(size_t(image_.width) * image_.height);
            size_t columnItems = kStripWidth;
            for (int h : boxes_.half) columnItems += RowBox::Items(h, kStripWidth);
            for (int i = 0; i < parts; ++i) a_.emplace_back(columnItems);
        } catch (const std::bad_alloc&) {
            return false;
        }
        ParallelFor(parts, [&](int part) {
            for (int y = image_.height * part / parts; y < image_.height * (part + 1) / parts; ++y)
                BlurRow(part, y);
        });
        const int stripParts = std::min(parts, strips);
        ParallelFor(stripParts, [&](int part) {
            for (int s = strips * part / stripParts; s < strips * (part + 1) / stripParts; ++s)
                BlurStrip(part, s * kStripWidth);
        });
        return true;
    }

private:
    // Horizontal boxes; the row is left premultiplied (8 bits) for the vertical ones.
    void BlurRow(int part, int y) {
        uint32_t* row = image_.row(y);
        if (!expand_) {
            uint8_t* alpha = alpha_.data() + size_t(y) * image_.width;
            for (int x = 0; x < image_.width; ++x) alpha[x] = uint8_t(row[x] >> 24);
        }
        LineBox boxes[3];
        __m128i* memory = a_[part].ints();
        int count = 0;
        for (int h : boxes_.half) {
            if (h == 0) continue;
            boxes[count++] = LineBox{memory, 2 * h + 1};
            memory += 2 * h + 1;
        }
        switch (count) {
            case 1: LineBoxes<1>(boxes, row); break;
            case 2: LineBoxes<2>(boxes, row); break;
            default: LineBoxes<3>(boxes, row); break;
        }
    }

    // Pixel p of the row padded by `reach` on each side goes in at step p and
    // pixel p - 2 * reach comes out, so the row can be written in place.
    template <int kBoxes>
    void LineBoxes(LineBox* boxes, uint32_t* row) {
        const int w = image_.width;
        const int reach = boxes_.reach;
        const __m128i left = expand_ ? _mm_setzero_si128() : PremultipliedLanes(row[0]);
        const __m128i right = expand_ ? _mm_setzero_si128() : PremultipliedLanes(row[w - 1]);
        auto at = [&](int p) {
            return p < reach ? left : p >= reach + w ? right : PremultipliedLanes(row[p - reach]);
        };
        // Box k is full once the boxes before it have emitted 2 * half[k] pixels.
        int fillsAt[kBoxes];
        for (int k = 0, filled = 0; k < kBoxes; ++k) {
            filled += boxes[k].size - 1;
            fillsAt[k] = filled;
        }
        for (int p = 0; p < 2 * reach; ++p) {
            __m128i v = at(p);
            for (int k = 0; k < kBoxes; ++k) {
                if (p < fillsAt[k]) {
                    boxes[k].template Push<false>(v);
                    break;
                }
                boxes[k].template Push<true>(v);
            }
        }
        const __m128 scale = _mm_set1_ps(1.0f / float(boxes_.weight));
        for (int p = 2 * reach; p < w + 2 * reach; ++p) {
            __m128i v = at(p);
            for (int k = 0; k < kBoxes; ++k) boxes[k].template Push<true>(v);
            row[p - 2 * reach] = simd::PackRounded(_mm_mul_ps(_mm_cvtepi32_ps(v), scale));
        }
    }

    // Vertical boxes down columns x0 .. x0 + kStripWidth, then back to straight colours.
    void BlurStrip(int part, int x0) {
        const int lanes = std::min(kStripWidth, image_.width - x0);
        const int h = image_.height;
        const int reach = boxes_.reach;
        __m128i* in = a_[part].ints();
        __m128i* memory = in + kStripWidth;
        RowBox boxes[3];
        int count = 0;
        for (int half : boxes_.half) {
            if (half == 0) continue;
            boxes[count++] = RowBox(half, lanes, memory);
            memory += RowBox::Items(half, lanes);
        }
        // The boxes fill up over the first 2 * reach rows; from then on every row pushed gives one out.
        for (int n = 0; n < 2 * reach; ++n) {
            LoadRow(n - reach, x0, lanes, in);
            const __m128i* sums = in;
            for (int k = 0; k < count && sums; ++k) sums = boxes[k].Push(sums);
        }
        for (int n = 2 * reach; n < h + 2 * reach; ++n) {
            const int y = n - reach;
            const uint32_t* src = expand_ && y >= h ? nullptr : image_.row(std::min(y, h - 1)) + x0;
            switch (count) {
                case 1: SteadyRow<1>(boxes, src, lanes, n - 2 * reach, x0); break;
                case 2: SteadyRow<2>(boxes, src, lanes, n - 2 * reach, x0); break;
                default: SteadyRow<3>(boxes, src, lanes, n - 2 * reach, x0); break;
            }
        }
    }

    // Row y of the picture as lanes, with the picture's edge rules above and below it.
    void LoadRow(int y, int x0, int lanes, __m128i* out) const {
        if (expand_ && (y < 0 || y >= image_.height)) {
            for (int x = 0; x < lanes; ++x) out[x] = _mm_setzero_si128();
            return;
        }
        const uint32_t* src = image_.row(std::clamp(y, 0, image_.height - 1)) + x0;
        for (int x = 0; x < lanes; ++x) out[x] = simd::Lanes(src[x]);
    }

    // Pushes one row (null: transparent) through full boxes and writes row outY.
    // Rows above outY + reach have all been read before outY is written.
    template <int kBoxes>
    void SteadyRow(RowBox* boxes, const uint32_t* src, int lanes, int outY, int x0) {
        __m128i* slot[kBoxes];
        const __m128i* oldest[kBoxes];
        __m128i* sums[kBoxes];
        for (int k = 0; k < kBoxes; ++k) {
            slot[k] = boxes[k].Slot();
            oldest[k] = boxes[k].Oldest();
            sums[k] = boxes[k].Sums();
            boxes[k].Advance();
        }
        uint32_t* row = image_.row(outY) + x0;
        const uint8_t* alpha = expand_ ? nullptr : alpha_.data() + size_t(outY) * image_.width + x0;
        const __m128 alphaScale = _mm_set1_ps(1.0f / float(boxes_.weight));
        for (int x = 0; x < lanes; ++x) {
            __m128i v = src ? simd::Lanes(src[x]) : _mm_setzero_si128();
            for (int k = 0; k < kBoxes; ++k) {
                const __m128i s = _mm_add_epi32(sums[k][x], v);
                sums[k][x] = _mm_sub_epi32(s, oldest[k][x]);
                slot[k][x] = v;
                v = s;
            }
            const __m128 f = _mm_cvtepi32_ps(v);
            const __m128 a = simd::Broadcast(f, 3);
            // Straight colour = premultiplied * 255 / alpha; a zero alpha gives NaN lanes, packed as 0.
            const __m128 colour = _mm_mul_ps(f, _mm_div_ps(_mm_set1_ps(255.0f), a));
            uint32_t px = simd::PackRounded(simd::WithAlpha(colour, _mm_mul_ps(a, alphaScale)));
            if (alpha && alpha[x] < (px >> 24)) px = (px & 0x00FFFFFF) | (uint32_t(alpha[x]) << 24);
            row[x] = (px >> 24) ? px : 0;
        }
    }

    const PixelView image_;
    const Boxes boxes_;
    const bool expand_;
    std::vector<uint8_t> alpha_;  // original alpha, for clipping without expandEdge
    std::vector<simd::AlignedBuffer> a_;  // scratch of each part
};

}  // namespace

bool ApplyBlur(const PixelView& image, const BlurParams& params) {
    const Boxes boxes = BoxesFor(params.radius);
    if (boxes.reach == 0 || image.empty()) return true;
    BoxBlur blur(image, boxes, params.expandEdge != FALSE);
    return blur.Run();
}

}  // namespace imaging

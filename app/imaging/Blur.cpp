#include "app/imaging/Blur.h"

#include "app/imaging/Parallel.h"
#include "app/imaging/Simd.h"

#include <algorithm>
#include <cmath>
#include <memory>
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

// The same running boxes in 16-bit lanes, for the radii whose sums fit them.
// A 16-bit lane holds a sum exactly while it stays under 65536: the two
// shorter boxes' sums always do here (their widths multiply to at most 257,
// and 255 * 257 = 65535), the longest box's while the whole weight is at most
// 257 (up to radius 8); above that the longest box sums in 32-bit lanes.
// The horizontal boxes take two rows at a time, a register holding a pixel
// of each, so that a running sum steps a pixel at a time; the vertical boxes
// take two pixels to a register. Each part takes a strip of columns from top
// to bottom: a row is blurred horizontally when the vertical boxes first need
// it, and each output row is written as soon as it is complete, so the
// picture is read and written once while the boxes' rows stay in the cache.
// The columns of the neighbouring strips within reach are copied first,
// before any strip writes.
class NarrowBlur {
public:
    static bool Fits(const Boxes& boxes) {
        return (2 * boxes.half[1] + 1) * (2 * boxes.half[2] + 1) <= 257;  // half[0] is the longest
    }

    // rows: null writes the blurred pixels into the picture; else they go to it.
    NarrowBlur(const PixelView& image, const Boxes& boxes, bool expandEdge, const BlurredRows* rows)
        : image_(image), rows_(rows), reach_(boxes.reach), expand_(expandEdge), wideSums_(boxes.weight > 257),
          scale_(_mm_set1_ps(1.0f / float(boxes.weight))) {
        for (int h : {boxes.half[2], boxes.half[1]})
            if (h > 0) narrow_[narrowCount_++] = h;
        last_ = boxes.half[0];
        if (!wideSums_) FindDivisor(boxes.weight);
    }

    [[nodiscard]] bool Run() {
        const int w = image_.width;
        const bool small = (long long)w * image_.height < (1 << 16);
        // Two strips a thread even out threads that start late, while each strip
        // stays wide beside the reach its neighbours add to it.
        const int parts = small ? 1 : std::clamp(w / std::max(64, 16 * reach_), 1, 2 * ThreadCount());
        // Strips start at whole cache lines, so that no two threads write one.
        const int lines = (w + 15) / 16;
        try {
            for (int i = 0; i < parts; ++i) {
                Strip& strip = strips_.emplace_back();
                strip.x0 = 16 * int((long long)lines * i / parts);
                strip.x1 = std::min(w, 16 * int((long long)lines * (i + 1) / parts));
                Allocate(strip);
            }
            if (expand_) {
                const int lanes = MaxLanes();
                zero_ = simd::AlignedBuffer(size_t(lanes));
                std::fill_n(zero_.ints(), lanes, _mm_setzero_si128());
            }
        } catch (const std::bad_alloc&) {
            return false;
        }
        ParallelFor(parts, [&](int i) { CopyMargins(strips_[i]); });
        ParallelFor(parts, [&](int i) { Sweep(strips_[i]); });
        return true;
    }

private:
    // A vertical box over a strip: the last `size` rows pushed, in a ring, and
    // their running sum; rows of `lanes` registers, two pixels to a register
    // (the sums of a 32-bit box take two registers for each).
    struct RowBox {
        __m128i* ring = nullptr;  // not owned: size rows
        __m128i* sums = nullptr;  // not owned
        __m128i* out = nullptr;   // not owned: the sum emitted while the boxes fill
        int size = 1;
        int pushed = 0;
        [[nodiscard]] bool Full() const { return pushed + 1 >= size; }
    };

    struct Strip {
        int x0 = 0;  // columns x0 .. x1 - 1
        int x1 = 0;
        // reach columns each side, every row: the neighbours' pixels (those in the picture)
        std::unique_ptr<uint32_t[]> left, right;
        std::vector<uint32_t> edgesA, edgesB;  // two rows' pixels left and right of the strip
        simd::AlignedBuffer padded;         // both rows premultiplied, interleaved: a register a pixel
        simd::AlignedBuffer blurred;        // both rows blurred horizontally, two pixels to a register
        int cached = -2;                    // the row in the first half of blurred; the next in the second
        RowBox boxes[3];                    // the narrow boxes, then the longest
        simd::AlignedBuffer memory;         // the boxes' rows
        std::vector<uint32_t> out;          // an output row on its way to rows_
        [[nodiscard]] int width4() const { return (x1 - x0 + 3) & ~3; }
        [[nodiscard]] int lanes() const { return width4() / 2; }
    };

    int MaxLanes() const {
        int lanes = 0;
        for (const Strip& strip : strips_) lanes = std::max(lanes, strip.lanes());
        return lanes;
    }

    // The rounded division of the horizontal sums by a weight of at most 257,
    // exactly as the running boxes' single-precision product rounds it (the
    // weight is odd, so no quotient lies within that product's error of a
    // half): floor((sum + (weight - 1) / 2) / weight), the division a
    // multiply. With m = ceil(2^k / weight), floor(u * m / 2^k) =
    // floor(u / weight) for every u up to the largest when
    // (m * weight - 2^k) * largest < 2^k.
    void FindDivisor(long long weight) {
        const long long largest = 255 * weight + (weight - 1) / 2;
        for (int shift = 0; shift <= 16; ++shift) {
            const long long k = 1ll << (16 + shift);
            const long long m = (k + weight - 1) / weight;
            if ((m * weight - k) * largest < k && (largest * m) >> 16 <= 0xFFFF) {
                bias_ = _mm_set1_epi16(short((weight - 1) / 2));
                multiplier_ = _mm_set1_epi16(short(m & 0xFFFF));
                longMultiplier_ = m > 0xFFFF;
                shift_ = _mm_cvtsi32_si128(shift);
                return;
            }
        }
    }

    void Allocate(Strip& strip) const {
        const int r = reach_;
        const size_t rows = size_t(image_.height);
        strip.left.reset(new uint32_t[rows * r]);
        strip.right.reset(new uint32_t[rows * r]);
        const size_t source = size_t(strip.width4() + 2 * r + 2);  // the rows with edges and slack
        strip.edgesA.resize(source - size_t(strip.x1 - strip.x0));
        strip.edgesB.resize(source - size_t(strip.x1 - strip.x0));
        strip.padded = simd::AlignedBuffer(source);
        const size_t lanes = size_t(strip.lanes());
        strip.blurred = simd::AlignedBuffer(2 * lanes);
        size_t items = 0;
        for (int k = 0; k <= narrowCount_; ++k) {
            const int h = k < narrowCount_ ? narrow_[k] : last_;
            const size_t sums = k == narrowCount_ && wideSums_ ? 2 * lanes : lanes;
            items += size_t(2 * h + 1) * lanes + 2 * sums;
        }
        strip.memory = simd::AlignedBuffer(items);
        if (rows_) strip.out.resize(size_t(strip.width4()));
        __m128i* next = strip.memory.ints();
        for (int k = 0; k <= narrowCount_; ++k) {
            const int h = k < narrowCount_ ? narrow_[k] : last_;
            const size_t sums = k == narrowCount_ && wideSums_ ? 2 * lanes : lanes;
            RowBox& box = strip.boxes[k];
            box.size = 2 * h + 1;
            box.ring = next;
            box.sums = box.ring + box.size * lanes;
            box.out = box.sums + sums;
            next = box.out + sums;
            std::fill_n(box.sums, sums, _mm_setzero_si128());
        }
    }

    void CopyMargins(Strip& strip) const {
        const int r = reach_;
        for (int y = 0; y < image_.height; ++y) {
            const uint32_t* row = image_.row(y);
            for (int k = std::max(0, r - strip.x0); k < r; ++k) strip.left[size_t(y) * r + k] = row[strip.x0 - r + k];
            for (int k = 0; k < r && strip.x1 + k < image_.width; ++k) strip.right[size_t(y) * r + k] = row[strip.x1 + k];
        }
    }

    // The pixels of row y within reach left and right of the strip, with the
    // picture's edge rules beyond its sides: the copied neighbours' columns.
    // Past x1 + reach (the padding's slack, which reaches no output pixel)
    // the last copied column repeats.
    void Edges(const Strip& strip, int y, uint32_t* out) const {
        const int r = reach_;
        const int w = image_.width;
        const uint32_t* own = image_.row(y);
        const uint32_t* left = strip.left.get() + size_t(y) * r;
        const uint32_t* right = strip.right.get() + size_t(y) * r;
        auto pixel = [&](int x) {  // x0 - reach <= x < w
            return x < strip.x0 ? left[x - (strip.x0 - r)] : x < strip.x1 ? own[x] : right[std::min(x - strip.x1, r - 1)];
        };
        for (int i = 0; i < r; ++i) {
            const int x = strip.x0 - r + i;
            out[i] = x >= 0 ? left[i] : expand_ ? 0 : pixel(0);
        }
        const int count = int(strip.edgesA.size());
        for (int i = r; i < count; ++i) {
            const int x = strip.x1 + i - r;
            out[i] = x < w ? pixel(x) : expand_ ? 0 : pixel(w - 1);
        }
    }

    // Blurs rows y and y + 1 (y again at the bottom) horizontally into strip.blurred.
    void BlurPair(Strip& strip, int y) const {
        // The strip's part of a row is short: the hardware's prefetch would
        // start anew on every row, so the next pair is asked for ahead.
        for (int next = y + 2; next < std::min(y + 4, image_.height); ++next) {
            const char* from = reinterpret_cast<const char*>(image_.row(next) + strip.x0);
            const char* to = reinterpret_cast<const char*>(image_.row(next) + strip.x1);
            for (; from < to; from += 64) _mm_prefetch(from, _MM_HINT_T0);
        }
        const int yb = std::min(y + 1, image_.height - 1);
        Edges(strip, y, strip.edgesA.data());
        Edges(strip, yb, strip.edgesB.data());
        const __m128i zero = _mm_setzero_si128();
        const __m128i keepColours = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
        const __m128i alphaLanes = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
        // Two pixels (the low 8 bytes) at a time, as PremultipliedLanes: c * a / 255
        // exactly rounded, with t * 257 >> 16 for (t + (t >> 8)) >> 8 (equal for every 16-bit t).
        auto premultiply = [&](__m128i two) {
            const __m128i c = _mm_unpacklo_epi8(two, zero);
            __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(c, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
            a = _mm_or_si128(_mm_and_si128(a, keepColours), alphaLanes);
            const __m128i t = _mm_add_epi16(_mm_mullo_epi16(c, a), _mm_set1_epi16(128));
            return _mm_mulhi_epu16(t, _mm_set1_epi16(257));
        };
        // count pixels of rows a and b, interleaved from p on.
        auto interleave = [&](const uint32_t* a, const uint32_t* b, int count, __m128i* p) {
            int i = 0;
            for (; i + 2 <= count; i += 2) {
                const __m128i pa = premultiply(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + i)));
                const __m128i pb = premultiply(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(b + i)));
                p[i] = _mm_unpacklo_epi64(pa, pb);
                p[i + 1] = _mm_unpackhi_epi64(pa, pb);
            }
            if (i < count)
                p[i] = _mm_unpacklo_epi64(premultiply(_mm_cvtsi32_si128(int(a[i]))), premultiply(_mm_cvtsi32_si128(int(b[i]))));
        };
        __m128i* p = strip.padded.ints();
        const int width = strip.x1 - strip.x0;
        interleave(strip.edgesA.data(), strip.edgesB.data(), reach_, p);
        interleave(image_.row(y) + strip.x0, image_.row(yb) + strip.x0, width, p + reach_);
        interleave(strip.edgesA.data() + reach_, strip.edgesB.data() + reach_, int(strip.edgesA.size()) - reach_,
                   p + reach_ + width);
        // Each box in place: p[q] becomes the sum of p[q .. q + 2h]. The last
        // step reads one pixel past the sums it needs, which the padding holds.
        int n = strip.width4() + 2 * reach_;
        for (int k = 0; k < narrowCount_; ++k) {
            const int h = narrow_[k];
            __m128i s = p[0];
            for (int d = 1; d <= 2 * h; ++d) s = _mm_add_epi16(s, p[d]);
            n -= 2 * h;
            for (int q = 0; q < n; ++q) {
                const __m128i step = _mm_sub_epi16(p[q + 2 * h + 1], p[q]);
                p[q] = s;
                s = _mm_add_epi16(s, step);
            }
        }
        auto* outA = reinterpret_cast<uint16_t*>(strip.blurred.ints());
        auto* outB = outA + 4 * strip.width4();
        auto store = [&](int q, __m128i rounded) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(outA + 4 * q), rounded);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(outB + 4 * q), _mm_unpackhi_epi64(rounded, rounded));
        };
        const int h = last_;
        const int width4 = strip.width4();
        if (!wideSums_) {
            __m128i s = p[0];
            for (int d = 1; d <= 2 * h; ++d) s = _mm_add_epi16(s, p[d]);
            for (int q = 0; q < width4; ++q) {
                const __m128i u = _mm_add_epi16(s, bias_);
                __m128i quotient = _mm_mulhi_epu16(u, multiplier_);
                if (longMultiplier_) quotient = _mm_add_epi16(quotient, u);
                store(q, _mm_srl_epi16(quotient, shift_));
                s = _mm_add_epi16(s, _mm_sub_epi16(p[q + 2 * h + 1], p[q]));
            }
        } else {
            // As LineBoxes: the sums times 1 / weight in single precision, rounded.
            __m128i sa = _mm_setzero_si128();
            __m128i sb = _mm_setzero_si128();
            for (int d = 0; d <= 2 * h; ++d) {
                sa = _mm_add_epi32(sa, _mm_unpacklo_epi16(p[d], zero));
                sb = _mm_add_epi32(sb, _mm_unpackhi_epi16(p[d], zero));
            }
            auto rounded = [&](__m128i v) { return _mm_cvtps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(v), scale_)); };
            for (int q = 0; q < width4; ++q) {
                store(q, _mm_packs_epi32(rounded(sa), rounded(sb)));
                const __m128i in = p[q + 2 * h + 1];
                const __m128i old = p[q];
                sa = _mm_add_epi32(sa, _mm_sub_epi32(_mm_unpacklo_epi16(in, zero), _mm_unpacklo_epi16(old, zero)));
                sb = _mm_add_epi32(sb, _mm_sub_epi32(_mm_unpackhi_epi16(in, zero), _mm_unpackhi_epi16(old, zero)));
            }
        }
        strip.cached = y;
    }

    // Row y blurred horizontally, with the picture's edge rules above and
    // below it. Rows are asked for in order, so a pair is blurred once.
    const __m128i* Blurred(Strip& strip, int y) const {
        if (expand_ && (y < 0 || y >= image_.height)) return zero_.ints();
        y = std::clamp(y, 0, image_.height - 1);
        if (y != strip.cached && y != strip.cached + 1) BlurPair(strip, y);
        return strip.blurred.ints() + (y == strip.cached ? 0 : strip.lanes());
    }

    // A push while the boxes fill: row through the boxes that are full.
    void Fill(Strip& strip, const __m128i* row) const {
        const int lanes = strip.lanes();
        const __m128i zero = _mm_setzero_si128();
        for (int k = 0; k <= narrowCount_ && row; ++k) {
            RowBox& box = strip.boxes[k];
            const bool full = box.Full();
            __m128i* slot = box.ring + (box.pushed % box.size) * lanes;
            const __m128i* oldest = box.ring + ((box.pushed + 1) % box.size) * lanes;
            ++box.pushed;
            if (k == narrowCount_ && wideSums_) {
                for (int x = 0; x < lanes; ++x) {
                    const __m128i halves[2] = {_mm_unpacklo_epi16(row[x], zero), _mm_unpackhi_epi16(row[x], zero)};
                    const __m128i leaving[2] = {_mm_unpacklo_epi16(oldest[x], zero), _mm_unpackhi_epi16(oldest[x], zero)};
                    for (int i = 0; i < 2; ++i) {
                        const __m128i s = _mm_add_epi32(box.sums[2 * x + i], halves[i]);
                        box.out[2 * x + i] = s;
                        box.sums[2 * x + i] = full ? _mm_sub_epi32(s, leaving[i]) : s;
                    }
                    slot[x] = row[x];
                }
            } else {
                for (int x = 0; x < lanes; ++x) {
                    const __m128i s = _mm_add_epi16(box.sums[x], row[x]);
                    box.out[x] = s;
                    box.sums[x] = full ? _mm_sub_epi16(s, oldest[x]) : s;
                    slot[x] = row[x];
                }
            }
            row = full ? box.out : nullptr;
        }
    }

    void Sweep(Strip& strip) {
        const int r = reach_;
        for (int y = -r; y < r; ++y) Fill(strip, Blurred(strip, y));
        for (int y = 0; y < image_.height; ++y) Steady(strip, Blurred(strip, y + r), y);
    }

    // A push through full boxes, then output row y of the strip, four pixels
    // at a time. Output pixels are written after their last reading: the
    // strip's own columns of row y were read when row y + reach was pushed.
    // One pass a box: each box's output goes straight into the next box's ring.
    void Steady(Strip& strip, const __m128i* row, int y) const {
        const int lanes = strip.lanes();
        for (int k = 0; k <= narrowCount_; ++k) {
            RowBox& box = strip.boxes[k];
            __m128i* slot = box.ring + (box.pushed % box.size) * lanes;
            const __m128i* oldest = box.ring + ((box.pushed + 1) % box.size) * lanes;
            ++box.pushed;
            if (k < narrowCount_) {
                RowBox& next = strip.boxes[k + 1];
                __m128i* into = next.ring + (next.pushed % next.size) * lanes;
                if (k == 0)
                    NarrowBox<true>(box.sums, row, slot, oldest, into, lanes);
                else
                    NarrowBox<false>(box.sums, row, slot, oldest, into, lanes);
                row = into;
            } else if (wideSums_) {
                LastBox<true>(strip, box, row, slot, oldest, y);
            } else {
                LastBox<false>(strip, box, row, slot, oldest, y);
            }
        }
    }

    // kKeep: row is not the box's slot yet, so it is kept there on the way.
    template <bool kKeep>
    static void NarrowBox(__m128i* sums, const __m128i* row, __m128i* slot, const __m128i* oldest, __m128i* into,
                          int lanes) {
        for (int x = 0; x < lanes; ++x) {
            const __m128i v = row[x];
            if (kKeep) slot[x] = v;
            const __m128i s = _mm_add_epi16(sums[x], v);
            sums[x] = _mm_sub_epi16(s, oldest[x]);
            into[x] = s;
        }
    }

    // row is the box's slot already unless this is the only box.
    template <bool kWide>
    void LastBox(Strip& strip, RowBox& box, const __m128i* row, __m128i* slot, const __m128i* oldest,
                 int y) const {
        const bool keep = row != slot;
        const __m128i zero = _mm_setzero_si128();
        uint32_t* original = image_.row(y) + strip.x0;
        uint32_t* out = rows_ ? strip.out.data() : original;
        const int width = strip.x1 - strip.x0;
        __m128i* sums = box.sums;
        for (int x = 0; x < strip.lanes(); x += 2) {
            __m128i px[4];  // four pixels' sums, B, G, R, A in 32-bit lanes
            for (int i = 0; i < 2; ++i) {
                const __m128i v = row[x + i];
                if (keep) slot[x + i] = v;
                const __m128i leaving = oldest[x + i];
                if (kWide) {
                    __m128i* s = sums + 2 * (x + i);
                    px[2 * i] = _mm_add_epi32(s[0], _mm_unpacklo_epi16(v, zero));
                    px[2 * i + 1] = _mm_add_epi32(s[1], _mm_unpackhi_epi16(v, zero));
                    s[0] = _mm_sub_epi32(px[2 * i], _mm_unpacklo_epi16(leaving, zero));
                    s[1] = _mm_sub_epi32(px[2 * i + 1], _mm_unpackhi_epi16(leaving, zero));
                } else {
                    const __m128i s = _mm_add_epi16(sums[x + i], v);
                    sums[x + i] = _mm_sub_epi16(s, leaving);
                    px[2 * i] = _mm_unpacklo_epi16(s, zero);
                    px[2 * i + 1] = _mm_unpackhi_epi16(s, zero);
                }
            }
            Finish(px, original + 2 * x, out + 2 * x, std::min(4, width - 2 * x));
        }
        if (rows_) (*rows_)(y, strip.x0, width, out);
    }

    // As BoxBlur::SteadyRow: back to straight colours, alpha clipped to the
    // original alpha without expandEdge.
    void Finish(const __m128i* px, const uint32_t* original, uint32_t* out, int count) const {
        const __m128 f[4] = {_mm_cvtepi32_ps(px[0]), _mm_cvtepi32_ps(px[1]), _mm_cvtepi32_ps(px[2]),
                             _mm_cvtepi32_ps(px[3])};
        // 255 / alpha of the four pixels with one division; each pixel's colours
        // are multiplied by theirs, its alpha by 1 / weight.
        const __m128 alphas = _mm_cvtepi32_ps(
            _mm_unpackhi_epi64(_mm_unpackhi_epi32(px[0], px[1]), _mm_unpackhi_epi32(px[2], px[3])));
        const __m128 unit = _mm_div_ps(_mm_set1_ps(255.0f), alphas);
        const __m128 pairs01 = _mm_unpacklo_ps(unit, scale_);  // u0, 1 / weight, u1, 1 / weight
        const __m128 pairs23 = _mm_unpackhi_ps(unit, scale_);
        const __m128i p0 = _mm_cvtps_epi32(_mm_mul_ps(f[0], _mm_shuffle_ps(pairs01, pairs01, _MM_SHUFFLE(1, 0, 0, 0))));
        const __m128i p1 = _mm_cvtps_epi32(_mm_mul_ps(f[1], _mm_shuffle_ps(pairs01, pairs01, _MM_SHUFFLE(3, 2, 2, 2))));
        const __m128i p2 = _mm_cvtps_epi32(_mm_mul_ps(f[2], _mm_shuffle_ps(pairs23, pairs23, _MM_SHUFFLE(1, 0, 0, 0))));
        const __m128i p3 = _mm_cvtps_epi32(_mm_mul_ps(f[3], _mm_shuffle_ps(pairs23, pairs23, _MM_SHUFFLE(3, 2, 2, 2))));
        __m128i four = _mm_packus_epi16(_mm_packs_epi32(p0, p1), _mm_packs_epi32(p2, p3));
        if (!expand_) {
            __m128i before;
            if (count == 4) {
                before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(original));
            } else {
                uint32_t some[4] = {};
                std::copy_n(original, count, some);
                before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(some));
            }
            four = _mm_min_epu8(four, _mm_or_si128(before, _mm_set1_epi32(0x00FFFFFF)));
        }
        four = _mm_andnot_si128(_mm_cmpeq_epi32(_mm_srli_epi32(four, 24), _mm_setzero_si128()), four);
        if (count == 4) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), four);
        } else {
            uint32_t rest[4];
            _mm_storeu_si128(reinterpret_cast<__m128i*>(rest), four);
            std::copy_n(rest, count, out);
        }
    }

    const PixelView image_;
    const BlurredRows* rows_;  // not owned
    const int reach_;
    const bool expand_;
    const bool wideSums_;  // the longest box sums in 32-bit lanes
    const __m128 scale_;   // 1 / weight
    int narrow_[2] = {};   // the shorter boxes' half-widths that are not 0
    int narrowCount_ = 0;
    int last_ = 0;         // the longest box's half-width
    __m128i bias_{};       // the rounded division by the weight, without wideSums_
    __m128i multiplier_{};
    bool longMultiplier_ = false;  // multiplier_ holds m - 65536
    __m128i shift_{};
    std::vector<Strip> strips_;
    simd::AlignedBuffer zero_;  // a transparent row, with expandEdge
};

}  // namespace

bool ApplyBlur(const PixelView& image, const BlurParams& params) {
    const Boxes boxes = BoxesFor(params.radius);
    if (boxes.reach == 0 || image.empty()) return true;
    if (NarrowBlur::Fits(boxes)) {
        NarrowBlur blur(image, boxes, params.expandEdge != FALSE, nullptr);
        return blur.Run();
    }
    BoxBlur blur(image, boxes, params.expandEdge != FALSE);
    return blur.Run();
}

bool BlurInto(const PixelView& image, const BlurParams& params, const BlurredRows& rows) {
    if (image.empty()) return true;
    const Boxes boxes = BoxesFor(params.radius);
    if (boxes.reach == 0) {
        ParallelRows(image.height, image.width, [&](int y) { rows(y, 0, image.width, image.row(y)); });
        return true;
    }
    if (NarrowBlur::Fits(boxes)) {
        NarrowBlur blur(image, boxes, params.expandEdge != FALSE, &rows);
        return blur.Run();
    }
    // The running sums in 32-bit lanes write the picture between their two
    // directions: they blur a copy. Left unset: every pixel is copied in.
    const std::unique_ptr<uint32_t[]> memory(new (std::nothrow) uint32_t[size_t(image.width) * image.height]);
    if (!memory) return false;
    const PixelView copy{memory.get(), image.width, image.height, image.width};
    ParallelRows(image.height, image.width, [&](int y) { std::copy_n(image.row(y), image.width, copy.row(y)); });
    BoxBlur blur(copy, boxes, params.expandEdge != FALSE);
    if (!blur.Run()) return false;
    ParallelRows(image.height, image.width, [&](int y) { rows(y, 0, image.width, copy.row(y)); });
    return true;
}

}  // namespace imaging

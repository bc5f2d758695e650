// SSE2 helpers shared by the kernels (internal to the imaging module).
//
// A pixel in an SSE register holds its channels in memory order B, G, R, A,
// one per 32-bit lane.
#pragma once

#include <emmintrin.h>
#include <malloc.h>

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

namespace imaging::simd {

inline __m128i Lanes(uint32_t argb) {
    const __m128i zero = _mm_setzero_si128();
    return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(argb)), zero), zero);
}

inline __m128 Floats(uint32_t argb) { return _mm_cvtepi32_ps(Lanes(argb)); }

// Lanes back to a pixel, each clamped to 0..255 (NaN lanes give 0).
inline uint32_t Pack(__m128i lanes) {
    const __m128i w = _mm_packs_epi32(lanes, lanes);
    return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(w, w)));
}

inline uint32_t PackRounded(__m128 lanes) { return Pack(_mm_cvtps_epi32(lanes)); }

inline __m128 AlphaMask() { return _mm_castsi128_ps(_mm_set_epi32(-1, 0, 0, 0)); }

// The colour lanes of `colour` with the alpha lane of `alpha`.
inline __m128 WithAlpha(__m128 colour, __m128 alpha) {
    return _mm_or_ps(_mm_andnot_ps(AlphaMask(), colour), _mm_and_ps(AlphaMask(), alpha));
}

inline __m128 Broadcast(__m128 v, int lane) {
    switch (lane) {
        case 0: return _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 0, 0, 0));
        case 1: return _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1));
        case 2: return _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 2, 2));
        default: return _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 3));
    }
}

// Four pixels as one register per channel (R, G, B, A), and back with each
// value clamped to 0..255 (NaN gives 0).
struct Planes {
    __m128 r, g, b, a;
};

inline Planes LoadPlanes(const uint32_t* px) {
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px));
    const __m128i byte = _mm_set1_epi32(0xFF);
    return {_mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(p, 16), byte)),
            _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(p, 8), byte)), _mm_cvtepi32_ps(_mm_and_si128(p, byte)),
            _mm_cvtepi32_ps(_mm_srli_epi32(p, 24))};
}

inline void StorePlanes(uint32_t* px, __m128i r, __m128i g, __m128i b, __m128i a) {
    // Bytes as planes B, R, G, A, then interleaved to B G R A per pixel.
    const __m128i planes = _mm_packus_epi16(_mm_packs_epi32(b, r), _mm_packs_epi32(g, a));
    const __m128i pairs = _mm_unpacklo_epi8(planes, _mm_srli_si128(planes, 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(px), _mm_unpacklo_epi16(pairs, _mm_srli_si128(pairs, 8)));
}

// Runs fn(four pixels) along a row; the last pixels go through a copy.
template <typename FourFn>
void ForEachFour(uint32_t* row, int width, FourFn fn) {
    int x = 0;
    for (; x + 4 <= width; x += 4) fn(row + x);
    if (x < width) {
        uint32_t rest[4] = {};
        for (int i = 0; x + i < width; ++i) rest[i] = row[x + i];
        fn(rest);
        for (int i = 0; x + i < width; ++i) row[x + i] = rest[i];
    }
}

// Premultiplied lanes c * a, alpha a * 255 back to a straight pixel; a pixel
// whose alpha rounds to 0 becomes 0.
inline uint32_t StraightFromPremultiplied(__m128 v, float unitsPerLevel) {
    const __m128 a = Broadcast(v, 3);
    const __m128 colour = _mm_mul_ps(v, _mm_div_ps(_mm_set1_ps(255.0f), a));
    const uint32_t px = PackRounded(WithAlpha(colour, _mm_mul_ps(a, _mm_set1_ps(1.0f / unitsPerLevel))));
    return (px >> 24) ? px : 0;
}

// Scratch memory aligned for SSE loads and stores: the C runtime's heap only
// promises 8 bytes on 32-bit Windows. Throws std::bad_alloc like new.
class AlignedBuffer {
public:
    AlignedBuffer() = default;
    // Room for `count` SSE registers.
    explicit AlignedBuffer(size_t count) {
        if (count > (SIZE_MAX - 1) / sizeof(__m128)) throw std::bad_alloc();
        data_ = _aligned_malloc(count * sizeof(__m128) + 1, 16);
        if (!data_) throw std::bad_alloc();
    }
    ~AlignedBuffer() { _aligned_free(data_); }
    AlignedBuffer(AlignedBuffer&& other) noexcept : data_(std::exchange(other.data_, nullptr)) {}
    AlignedBuffer& operator=(AlignedBuffer&& other) noexcept {
        std::swap(data_, other.data_);
        return *this;
    }
    AlignedBuffer(const AlignedBuffer&) = delete;
    AlignedBuffer& operator=(const AlignedBuffer&) = delete;

    [[nodiscard]] __m128i* ints() const noexcept { return static_cast<__m128i*>(data_); }
    [[nodiscard]] __m128* floats() const noexcept { return static_cast<__m128*>(data_); }

private:
    void* data_ = nullptr;  // owned
};

}  // namespace imaging::simd

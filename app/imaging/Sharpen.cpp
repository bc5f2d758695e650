/*
 * Sharpens in place. BlurInto hands back runs of blurred pixels, and for each run the matching
 * picture pixels are pushed away from their blurred values four at a time with SSE.
 */
#include "app/imaging/Sharpen.h"

#include "app/imaging/Blur.h"
#include "app/imaging/Simd.h"

#include <algorithm>
#include <cmath>

namespace imaging {
namespace {

// Four pixels of the picture (in place) against the same four of the blurred copy.
void SharpenFour(uint32_t* px, const uint32_t* blurred, __m128 gain) {
    const simd::Planes p = simd::LoadPlanes(px);
    const simd::Planes b = simd::LoadPlanes(blurred);
    const __m128 half = _mm_set1_ps(0.5f);
    // Truncating v + 0.5 rounds half up wherever the result survives the clamp to 0..255.
    auto channel = [&](__m128 c, __m128 blur) {
        // Example: gain 0.5, c 200, b 180 gives 200 + 0.5 * 20 + 0.5 = 210.5, truncated to 210.
        return _mm_cvttps_epi32(_mm_add_ps(_mm_add_ps(c, _mm_mul_ps(gain, _mm_sub_ps(c, blur))), half));
    };
    const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px));
    // Alpha is stored back exactly as it was loaded.
    simd::StorePlanes(px, channel(p.r, b.r), channel(p.g, b.g), channel(p.b, b.b), _mm_cvttps_epi32(p.a));
    // Lanes whose original alpha was 0 take back their original pixel; the rest keep the sharpened
    // one.
    const __m128i transparent = _mm_cmpeq_epi32(_mm_srli_epi32(before, 24), _mm_setzero_si128());
    const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(px),
                     _mm_or_si128(_mm_and_si128(transparent, before), _mm_andnot_si128(transparent, after)));
}

}  // namespace

bool ApplySharpen(const PixelView& image, const SharpenParams& params) {
    // A NaN amount counts as 0. Amount 0, or a radius below 0.5 or NaN, returns true with nothing
    // changed.
    const float amount = std::clamp(std::isnan(params.amount) ? 0.0f : params.amount, 0.0f, 100.0f);
    if (image.empty() || amount == 0.0f || !(params.radius >= 0.5f)) return true;
    const __m128 gain = _mm_set1_ps(amount / 100.0f);
    return BlurInto(image, BlurParams{params.radius, FALSE}, [&](int y, int x0, int count, const uint32_t* blurred) {
        uint32_t* row = image.row(y) + x0;
        int x = 0;
        for (; x + 4 <= count; x += 4) SharpenFour(row + x, blurred + x, gain);
        // A tail of fewer than four pixels goes through zeroed four-pixel copies, so SharpenFour's
        // 16-byte loads and store stay inside arrays. Only the count - x real pixels are written
        // back.
        if (x < count) {
            uint32_t rest[4] = {};
            uint32_t restBlurred[4] = {};
            std::copy_n(row + x, count - x, rest);
            std::copy_n(blurred + x, count - x, restBlurred);
            SharpenFour(rest, restBlurred, gain);
            std::copy_n(rest, count - x, row + x);
        }
    });
}

}  // namespace imaging

/*
 * Draws one picture over another with the source-over rule, per pixel in SSE floats, rows split
 * across threads. BlendOver clips the source rectangle to the destination and passes each
 * overlapping pair of pixels to Over.
 */
#include "app/imaging/Compose.h"

#include "app/imaging/Parallel.h"
#include "app/imaging/Simd.h"

#include <algorithm>

namespace imaging {
namespace {

inline uint32_t Over(uint32_t top, uint32_t bottom) {
    const uint32_t at = top >> 24;
    // An opaque top or a transparent bottom gives the top pixel, except that a fully transparent
    // top then gives 0.
    if (at == 255 || (bottom >> 24) == 0) return at ? top : 0;
    if (at == 0) return bottom;
    const __m128 s = simd::Floats(top);
    const __m128 d = simd::Floats(bottom);
    const __m128 as = _mm_set1_ps(float(at) / 255.0f);
    const __m128 ad = _mm_mul_ps(_mm_set1_ps(float(bottom >> 24) / 255.0f), _mm_sub_ps(_mm_set1_ps(1.0f), as));
    const __m128 a = _mm_add_ps(as, ad);
    // a is above 0 here, since both alphas are nonzero.
    const __m128 colour = _mm_div_ps(_mm_add_ps(_mm_mul_ps(s, as), _mm_mul_ps(d, ad)), a);
    return simd::PackRounded(simd::WithAlpha(colour, _mm_mul_ps(a, _mm_set1_ps(255.0f))));
}

}  // namespace

void BlendOver(const PixelView& dst, const PixelView& src, int x, int y) {
    if (dst.empty() || src.empty()) return;
    const int x0 = std::max(x, 0);
    const int y0 = std::max(y, 0);
    const int x1 = std::min<long long>(dst.width, (long long)x + src.width);
    const int y1 = std::min<long long>(dst.height, (long long)y + src.height);
    if (x1 <= x0 || y1 <= y0) return;
    ParallelRows(y1 - y0, x1 - x0, [&](int r) {
        uint32_t* out = dst.row(y0 + r);
        // Shifted by -x so that in[col] is source column col - x.
        const uint32_t* in = src.row(y0 + r - y) - x;
        for (int col = x0; col < x1; ++col) out[col] = Over(in[col], out[col]);
    });
}

}  // namespace imaging

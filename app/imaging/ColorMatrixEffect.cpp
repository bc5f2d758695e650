/*
 * Implements the colour matrix effect and builds the identity, opacity and preset matrices the
 * callers pass to it. ApplyColorMatrix returns at once for an empty picture or an exact identity
 * matrix. A matrix whose 4x4 block has nonzero entries off the diagonal goes through four-pixel
 * SSE arithmetic; one without them becomes one 256-entry table per channel. Rows are split across
 * threads in both paths.
 */
#include "app/imaging/ColorMatrixEffect.h"

#include "app/imaging/Parallel.h"
#include "app/imaging/Simd.h"

#include <cmath>
#include <cstring>

namespace imaging {
namespace {

// Only the 4x4 block is checked, so offsets alone still take the table path.
bool HasCrossTerms(const ColorMatrix& matrix) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (i != j && matrix.m[i][j] != 0.0f) return true;
    return false;
}

uint8_t ToByte(float v) {
    const long r = std::lrint(v);  // nearest, ties to even: the SSE conversion's rule
    return uint8_t(r < 0 ? 0 : r > 255 ? 255 : r);
}

template <typename RowFn>
void ForEachRow(const PixelView& image, RowFn fn) {
    ParallelRows(image.height, image.width, [&](int y) { fn(image.row(y)); });
}

void ApplyTables(const PixelView& image, const ColorMatrix& matrix) {
    uint8_t table[4][256];  // per channel R, G, B, A
    for (int j = 0; j < 4; ++j)
        for (int c = 0; c < 256; ++c) table[j][c] = ToByte(float(c) * matrix.m[j][j] + matrix.m[4][j] * 255.0f);
    ForEachRow(image, [&](uint32_t* row) {
        for (int x = 0; x < image.width; ++x) {
            const uint32_t p = row[x];
            row[x] = MakeArgb(table[3][Alpha(p)], table[0][Red(p)], table[1][Green(p)], table[2][Blue(p)]);
        }
    });
}

// Four pixels at a time, one channel per register.
void ApplyFull(const PixelView& image, const ColorMatrix& matrix) {
    __m128 m[4][4];
    __m128 offset[4];
    for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 4; ++i) m[i][j] = _mm_set1_ps(matrix.m[i][j]);
        offset[j] = _mm_set1_ps(matrix.m[4][j] * 255.0f);
    }
    ForEachRow(image, [&](uint32_t* row) {
        simd::ForEachFour(row, image.width, [&](uint32_t* px) {
            const simd::Planes p = simd::LoadPlanes(px);
            const __m128 c[4] = {p.r, p.g, p.b, p.a};
            __m128i out[4];  // R, G, B, A
            for (int j = 0; j < 4; ++j) {
                __m128 sum = _mm_mul_ps(c[0], m[0][j]);
                for (int i = 1; i < 4; ++i) sum = _mm_add_ps(sum, _mm_mul_ps(c[i], m[i][j]));
                // The SSE conversion rounds to nearest, ties to even, matching ToByte in the table
                // path.
                out[j] = _mm_cvtps_epi32(_mm_add_ps(sum, offset[j]));
            }
            simd::StorePlanes(px, out[0], out[1], out[2], out[3]);
        });
    });
}

}  // namespace

ColorMatrix IdentityMatrix() {
    // m[4][4] is set too, so a matrix meant as the identity must also carry it to pass the
    // comparison in ApplyColorMatrix.
    ColorMatrix matrix{};
    for (int i = 0; i < 5; ++i) matrix.m[i][i] = 1.0f;
    return matrix;
}

ColorMatrix OpacityMatrix(float opacity) {
    ColorMatrix matrix = IdentityMatrix();
    matrix.m[3][3] = opacity;
    return matrix;
}

ColorMatrix FilterPresetMatrix(int preset, float opacity) {
    // Presets start from the opacity matrix, so each keeps the toning opacity in m[3][3].
    ColorMatrix matrix = OpacityMatrix(opacity);
    auto& m = matrix.m;
    switch (preset) {
        case 1:  // grey by luma
            for (int j = 0; j < 3; ++j) {
                // Rows are inputs and columns outputs, so every output colour becomes 0.3 R + 0.59
                // G + 0.11 B.
                m[0][j] = 0.3f;
                m[1][j] = 0.59f;
                m[2][j] = 0.11f;
            }
            break;
        case 2:  // every channel R + G + B
            m[0][1] = m[0][2] = m[1][0] = m[1][2] = m[2][0] = m[2][1] = 1.0f;
            break;
        case 3:  // warm
            m[1][1] = 0.88f;
            m[2][2] = 0.69f;
            break;
        case 4:  // red toned
            m[0][0] = 0.8f;
            m[1][1] = 0.1f;
            m[2][2] = 0.2f;
            // An offset of 0.1 adds 25.5 to red before rounding.
            m[4][0] = 0.1f;
            break;
        case 5:  // red gains half of blue
            m[2][0] = 0.5f;
            break;
        case 6:  // green toned
            m[0][0] = 0.9f;
            m[1][1] = 1.1f;
            m[2][2] = 0.9f;
            break;
        case 7:  // strong red, light green
            m[0][0] = 1.75f;
            m[1][1] = 1.2f;
            break;
        default:
            break;
    }
    return matrix;
}

void ApplyColorMatrix(const PixelView& image, const ColorMatrix& matrix) {
    if (image.empty()) return;
    const ColorMatrix identity = IdentityMatrix();
    // The comparison is bytewise: any difference, even -0.0 for 0.0, sends the matrix through the
    // full computation.
    if (std::memcmp(&matrix, &identity, sizeof matrix) == 0) return;
    if (HasCrossTerms(matrix))
        ApplyFull(image, matrix);
    else
        ApplyTables(image, matrix);
}

}  // namespace imaging

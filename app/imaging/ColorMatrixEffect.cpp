#include "app/imaging/ColorMatrixEffect.h"

#include "app/imaging/Parallel.h"
#include "app/imaging/Simd.h"

#include <cmath>
#include <cstring>

namespace imaging {
namespace {

// Channel order of a pixel in memory and in the SSE lanes: B, G, R, A; the
// matrix rows and columns are R, G, B, A.
constexpr int kLaneOfChannel[4] = {2, 1, 0, 3};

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

template <typename PixelFn>
void ForEachRow(const PixelView& image, PixelFn fn) {
    const int parts = PartCount(image.height * image.width, 1 << 16);
    ParallelFor(parts, [&](int part) {
        for (int y = image.height * part / parts; y < image.height * (part + 1) / parts; ++y) fn(image.row(y));
    });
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

void ApplyFull(const PixelView& image, const ColorMatrix& matrix) {
    // rows[i] holds matrix row i (input channel R, G, B, A) in lane order.
    __m128 rows[4];
    float lanes[4];
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) lanes[kLaneOfChannel[j]] = matrix.m[i][j];
        rows[i] = _mm_loadu_ps(lanes);
    }
    for (int j = 0; j < 4; ++j) lanes[kLaneOfChannel[j]] = matrix.m[4][j] * 255.0f;
    const __m128 offset = _mm_loadu_ps(lanes);
    ForEachRow(image, [&](uint32_t* row) {
        for (int x = 0; x < image.width; ++x) {
            const __m128 v = simd::Floats(row[x]);
            __m128 sum = _mm_mul_ps(simd::Broadcast(v, kLaneOfChannel[0]), rows[0]);
            for (int i = 1; i < 4; ++i) sum = _mm_add_ps(sum, _mm_mul_ps(simd::Broadcast(v, kLaneOfChannel[i]), rows[i]));
            row[x] = simd::PackRounded(_mm_add_ps(sum, offset));
        }
    });
}

}  // namespace

ColorMatrix IdentityMatrix() {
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
    ColorMatrix matrix = OpacityMatrix(opacity);
    auto& m = matrix.m;
    switch (preset) {
        case 1:  // grey by luma
            for (int j = 0; j < 3; ++j) {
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
    if (std::memcmp(&matrix, &identity, sizeof matrix) == 0) return;
    if (HasCrossTerms(matrix))
        ApplyFull(image, matrix);
    else
        ApplyTables(image, matrix);
}

}  // namespace imaging

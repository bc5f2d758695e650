/*
 * Computes SHA-1 one byte at a time. Sha1Update stores each byte in the context's 64-byte buffer
 * and runs Transform whenever a byte lands in the last slot. Sha1Final pads the message, appends
 * the big-endian bit length and reads the five state words out big-endian before clearing the
 * context.
 */
#include "core/crypto/Sha1.h"

#include <cstring>

namespace {

uint32_t RotateLeft(uint32_t x, uint32_t n) { return (x << n) | (x >> (32 - n)); }

void Transform(uint32_t state[5], const uint8_t block[64]) {
    uint32_t w[80];
    for (int t = 0; t < 16; ++t) {
        const uint8_t* p = block + 4 * t;
        // SHA-1 reads its message words big-endian, unlike MD5.
        w[t] = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
    }
    // Each later schedule word is the one-bit rotation of the XOR of four earlier ones, so all 80
    // words come from the 16 loaded.
    for (int t = 16; t < 80; ++t) w[t] = RotateLeft(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
    for (int t = 0; t < 80; ++t) {
        uint32_t f;
        uint32_t k;
        if (t < 20) {
            f = (b & c) | (~b & d);
            k = 0x5a827999;
        } else if (t < 40) {
            f = b ^ c ^ d;
            k = 0x6ed9eba1;
        } else if (t < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8f1bbcdc;
        } else {
            f = b ^ c ^ d;
            k = 0xca62c1d6;
        }
        const uint32_t temp = RotateLeft(a, 5) + f + e + k + w[t];
        e = d;
        d = c;
        c = RotateLeft(b, 30);
        b = a;
        a = temp;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
}

}  // namespace

void Sha1Init(Sha1Context* context) {
    context->state[0] = 0x67452301;
    context->state[1] = 0xefcdab89;
    context->state[2] = 0x98badcfe;
    context->state[3] = 0x10325476;
    context->state[4] = 0xc3d2e1f0;
    context->count[0] = context->count[1] = 0;
}

void Sha1Update(Sha1Context* context, const uint8_t* data, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        const uint32_t index = (context->count[0] >> 3) & 63;
        context->buffer[index] = data[i];
        context->count[0] += 8;
        if (context->count[0] < 8) ++context->count[1];
        // The block is hashed only after its 64th byte is stored, so the buffer never holds a
        // finished block between calls.
        if (index == 63) Transform(context->state, context->buffer);
    }
}

void Sha1Final(Sha1Context* context, uint8_t digest[20]) {
    uint8_t length[8];
    // The length is taken before padding and written high word first, each word big-endian; a
    // 3-byte message puts 24 in the last byte.
    for (int i = 0; i < 4; ++i) {
        length[i] = uint8_t(context->count[1] >> (24 - 8 * i));
        length[4 + i] = uint8_t(context->count[0] >> (24 - 8 * i));
    }
    const uint8_t marker = 0x80;
    const uint8_t zero = 0;
    Sha1Update(context, &marker, 1);
    while (((context->count[0] >> 3) & 63) != 56) Sha1Update(context, &zero, 1);
    Sha1Update(context, length, sizeof length);
    for (int i = 0; i < 20; ++i) digest[i] = uint8_t(context->state[i / 4] >> (24 - 8 * (i % 4)));
    // The state is cleared too, so Sha1Init must run before the context is used again.
    std::memset(context, 0, sizeof *context);
}

/*
 * Computes MD5 digests with a context that buffers input into 64-byte blocks. Update fills buffer_
 * and runs Transform on each full block. Final appends the padding and the bit length, writes the
 * four state words little-endian and resets the context through Init. Md5Hex runs one whole pass
 * over a zero-terminated text and renders the digest as lower-case hex.
 */
#include "core/crypto/Md5.h"

#include <algorithm>
#include <cstring>

namespace {

// Per-step rotate amounts, four per round, each group repeated four times; Transform indexes it
// with the step number 0-63.
constexpr uint32_t kShift[64] = {
    7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
    4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21,
};

// floor(abs(sin(i + 1)) * 2^32)
constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// Callers pass only shift amounts from kShift, all between 4 and 23, so neither shift reaches 32.
uint32_t RotateLeft(uint32_t x, uint32_t n) { return (x << n) | (x >> (32 - n)); }

uint32_t LoadLittleEndian(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

void StoreLittleEndian(uint32_t value, uint8_t* p) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(value >> (8 * i));
}

}  // namespace

MD5_CTX::MD5_CTX() { Init(); }

MD5_CTX::~MD5_CTX() = default;

void MD5_CTX::Init() {
    count_[0] = count_[1] = 0;
    std::memset(buffer_, 0, sizeof buffer_);
    state_[0] = 0x67452301;
    state_[1] = 0xefcdab89;
    state_[2] = 0x98badcfe;
    state_[3] = 0x10325476;
    // Final feeds a prefix of this 0x80-then-zeros block as the message's padding.
    std::memset(padding_, 0, sizeof padding_);
    padding_[0] = 0x80;
}

void MD5_CTX::Update(const uint8_t* input, uint32_t length) {
    // index is the number of bytes already waiting in buffer_ (bit count / 8, mod 64); after 70
    // bytes count_[0] is 560 and index is 6.
    uint32_t index = (count_[0] >> 3) & 0x3f;
    const uint32_t bits = length << 3;
    count_[0] += bits;
    // A carry out of the low word means the 32-bit bit count wrapped; length >> 29 adds the top
    // three bits that length << 3 shifted out.
    if (count_[0] < bits) ++count_[1];
    count_[1] += length >> 29;

    uint32_t consumed = 0;
    const uint32_t room = 64 - index;
    // When the input can complete the buffered block, that block is hashed first, then whole
    // blocks go straight from input and the tail stays in buffer_. With index 6 and length 200, 58
    // bytes complete the block, blocks at 58 and 122 follow, and the last 14 bytes are buffered.
    if (length >= room) {
        std::memcpy(buffer_ + index, input, room);
        Transform(buffer_);
        for (consumed = room; consumed + 63 < length; consumed += 64) Transform(input + consumed);
        index = 0;
    }
    std::memcpy(buffer_ + index, input + consumed, length - consumed);
}

int MD5_CTX::Final(uint8_t digest[16]) {
    uint8_t bits[8];
    // The length is captured before padding, because the padding's own Update calls advance
    // count_.
    StoreLittleEndian(count_[0], bits);
    StoreLittleEndian(count_[1], bits + 4);
    const uint32_t index = (count_[0] >> 3) & 0x3f;
    // Pads until the buffered bytes reach 56 mod 64, leaving room for the 8 length bytes: index 10
    // takes 46 bytes, while index 60 takes 60, so a second block is needed (60 + 60 + 8 = 128).
    const uint32_t padLength = index < 56 ? 56 - index : 120 - index;
    Update(padding_, padLength);
    Update(bits, 8);
    for (int i = 0; i < 4; ++i) StoreLittleEndian(state_[i], digest + 4 * i);
    Init();
    return 0;
}

void MD5_CTX::Transform(const uint8_t block[64]) {
    uint32_t x[16];
    for (int i = 0; i < 16; ++i) x[i] = LoadLittleEndian(block + 4 * i);
    uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
    for (uint32_t i = 0; i < 64; ++i) {
        uint32_t f;
        uint32_t g;
        // Each round chooses a mixing function and an order for reading x, so step 17 uses x[6],
        // step 33 uses x[8] and step 50 uses x[14].
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (b & d) | (c & ~d);
            g = (5 * i + 1) & 15;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) & 15;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) & 15;
        }
        const uint32_t rotated = RotateLeft(a + f + kSine[i] + x[g], kShift[i]);
        // The four working words move one place each step while b takes the rotated sum; after 64
        // steps they are added back into state_.
        a = d;
        d = c;
        c = b;
        b += rotated;
    }
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
}

void Md5Hex(const char* text, char* out, size_t outSize) {
    MD5_CTX context;
    // The text is hashed even when out is null, and strlen means bytes after the first zero are
    // never hashed.
    context.Update(reinterpret_cast<const uint8_t*>(text), static_cast<uint32_t>(std::strlen(text)));
    uint8_t digest[16];
    context.Final(digest);
    if (!out || outSize == 0) return;
    static constexpr char kDigits[] = "0123456789abcdef";
    char hex[32];
    for (int i = 0; i < 16; ++i) {
        hex[2 * i] = kDigits[digest[i] >> 4];
        hex[2 * i + 1] = kDigits[digest[i] & 15];
    }
    // out is cleared first so the result stays zero-terminated: with outSize 10, nine digits are
    // copied and the tenth byte stays zero.
    std::memset(out, 0, outSize);
    std::memcpy(out, hex, std::min<size_t>(32, outSize - 1));
}

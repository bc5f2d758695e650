/*
 * Converts between bytes and standard Base64 text. The encoder walks whole three-byte groups and
 * then pads a one- or two-byte tail with "=". The decoder maps characters back through a table
 * built at compile time. Base64Encode only adapts a std::string to the byte encoder.
 */
#include "core/Base64.h"

#include <array>

const std::string Base64Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

namespace {

// Value of each byte in the alphabet, -1 outside it.
constexpr std::array<int8_t, 256> MakeDecodeTable() {
    std::array<int8_t, 256> table{};
    for (auto& v : table) v = -1;
    // A separate literal is needed because the compile-time table cannot read the Base64Alphabet
    // string object.
    constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(alphabet[i])] = static_cast<int8_t>(i);
    return table;
}
constexpr auto kDecode = MakeDecodeTable();

}  // namespace

std::string Base64EncodeBytes(const unsigned char* data, uint32_t size) {
    std::string out;
    // One group of four characters per started group of three bytes: 5 bytes reserve 8.
    out.reserve((static_cast<size_t>(size) + 2) / 3 * 4);
    const char* alphabet = Base64Alphabet.data();
    uint32_t i = 0;
    for (; i + 3 <= size; i += 3) {
        const unsigned b0 = data[i], b1 = data[i + 1], b2 = data[i + 2];
        out += alphabet[b0 >> 2];
        out += alphabet[((b0 & 3) << 4) + (b1 >> 4)];
        out += alphabet[((b1 & 0x0F) << 2) + (b2 >> 6)];
        out += alphabet[b2 & 0x3F];
    }
    // Tail example: the bytes 'M','a' give T, W, E and one "="; a single byte gives two characters
    // and "==".
    const uint32_t rest = size - i;
    if (rest > 0) {
        const unsigned b0 = data[i];
        const unsigned b1 = rest > 1 ? data[i + 1] : 0;
        out += alphabet[b0 >> 2];
        out += alphabet[((b0 & 3) << 4) + (b1 >> 4)];
        if (rest > 1) out += alphabet[(b1 & 0x0F) << 2];
        out.append(3 - rest, '=');
    }
    return out;
}

std::string Base64Encode(const std::string& bytes) {
    return Base64EncodeBytes(reinterpret_cast<const unsigned char*>(bytes.data()),
                             static_cast<uint32_t>(bytes.size()));
}

std::string Base64Decode(std::string_view text) {
    std::string out;
    out.reserve(text.size() / 4 * 3 + 2);
    unsigned c[4] = {};
    int k = 0;
    for (const char ch : text) {
        const int value = kDecode[static_cast<unsigned char>(ch)];
        if (value < 0) break;  // "=" and every other outsider end the text
        c[k++] = static_cast<unsigned>(value);
        if (k == 4) {
            // The cast to char keeps the low eight bits, which drops the high bits that the shifts
            // bring in.
            out += static_cast<char>((c[0] << 2) + ((c[1] >> 4) & 3));
            out += static_cast<char>((c[1] << 4) + ((c[2] >> 2) & 0x0F));
            out += static_cast<char>((c[2] << 6) + c[3]);
            k = 0;
        }
    }
    // Leftover characters after the last full group: 2 give one byte and 3 give two. A single
    // leftover character holds less than a byte and is dropped.
    if (k >= 2) out += static_cast<char>((c[0] << 2) + ((c[1] >> 4) & 3));
    if (k == 3) out += static_cast<char>((c[1] << 4) + ((c[2] >> 2) & 0x0F));
    return out;
}

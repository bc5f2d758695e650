// Base64 (standard alphabet, "=" padding, no line breaks) between byte
// strings and text. Strings carry explicit lengths, so zero bytes survive.
// The decoder stops at the first "=" or at the first character outside the
// alphabet, whitespace included: the peers send unwrapped text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

extern const std::string Base64Alphabet;

std::string Base64EncodeBytes(const unsigned char* data, uint32_t size);
std::string Base64Encode(const std::string& bytes);
std::string Base64Decode(std::string_view text);

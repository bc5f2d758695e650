// SHA-1 (FIPS 180-4) as a plain context with init, update and final.
#pragma once

#include <cstddef>
#include <cstdint>

struct Sha1Context {
    uint32_t state[5];
    uint32_t count[2];  // message length in bits, low word first
    uint8_t buffer[64];
};

void Sha1Init(Sha1Context* context);
void Sha1Update(Sha1Context* context, const uint8_t* data, size_t length);
// Writes the 20-byte digest and clears the context.
void Sha1Final(Sha1Context* context, uint8_t digest[20]);

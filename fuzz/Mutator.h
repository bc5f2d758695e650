// Damaged inputs made from valid seeds: bit flips, bytes set, insertions
// (random bytes, runs of one byte, repeated pieces), deletions, truncation,
// splices of two seeds, and length fields set to extreme values.
#pragma once

#include "fuzz/Random.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// A number inside a seed that says how long or how far something is: in a
// binary format one of the integer kinds, in text a run of digits.
enum class FieldKind : uint8_t { Byte, Le16, Le32, Be16, Be32, TextNumber };

struct Field {
    size_t offset = 0;
    FieldKind kind = FieldKind::Byte;
    size_t length = 0;  // digits of a TextNumber; the others have their own width
};

struct Seed {
    std::string bytes;
    std::vector<Field> fields;  // where extreme values go; may be empty
};

// No input grows beyond this: the parsers' limits are far below it, and a
// worker must not spend its time copying.
inline constexpr size_t kMaxInputBytes = 4 * 1024 * 1024;

// One damaged input from `seeds` (not empty); `from` is the index of the
// seed it was made from.
std::string Mutate(Random& random, const std::vector<Seed>& seeds, size_t& from);

}  // namespace fuzz

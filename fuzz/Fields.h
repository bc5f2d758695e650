// Where the length and offset fields of the seeds' formats lie, so that the
// mutator can set exactly those to extreme values. Each finder reads a valid
// seed and stops quietly where the seed does not look as expected.
#pragma once

#include "fuzz/Mutator.h"

#include <string_view>
#include <vector>

namespace fuzz {

// Zip: sizes, offsets, name/extra/comment lengths and counts of the local
// headers, the central directory and its end record.
std::vector<Field> ZipFields(std::string_view bytes);

// PNG chunk lengths and header, BMP headers, JPEG segment lengths and frame
// size, GIF screen and image descriptors, ICO directory entries, TIFF
// directory counts and entries.
std::vector<Field> PictureFields(std::string_view bytes);

// Compound file: the header's sector sizes, counts and chains, and every
// directory entry's name length, sibling and child ids, start and size.
std::vector<Field> CompoundFileFields(std::string_view bytes);

// Runs of (hexadecimal) digits in text: chunk sizes, numbers, ports.
std::vector<Field> TextNumberFields(std::string_view bytes);

}  // namespace fuzz

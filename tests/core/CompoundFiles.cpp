/*
 * Get32 and Put32 read and write little-endian 32-bit values in a compound file's bytes, with at()
 * bounds checks. Layout reads the directory, sector-table and mini-sector-table start sectors from
 * the 512-byte header. It turns an entry id or a sector number into the byte offset that a test
 * patches.
 */
#include "CompoundFiles.h"

#include <gtest/gtest.h>

namespace compound_test {

void WriteCompound(const std::wstring& path, const Streams& streams) {
    ASSERT_TRUE(testing_support::WriteCompoundFile(path, streams));
}

uint32_t Get32(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    // The value is built from the last byte down, so bytes 01 02 03 04 read as 0x04030201.
    for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes.at(at + i));
    return value;
}

void Put32(std::string& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes.at(at + i) = static_cast<char>(value >> (8 * i));
}

// The header fills the first 512 bytes, so sector s starts at (s + 1) × 512. Entry 1 of a
// directory at sector 2 lies at 1536 + 128 = 1664.
size_t Layout::Entry(uint32_t id) const { return SectorOffset(Get32(bytes_, 0x30)) + 128 * static_cast<size_t>(id); }

uint32_t Layout::Find(const std::wstring& name) const {
    // The name is taken as UTF-16 bytes with their terminator, and only entries 0 to 3 are
    // compared.
    const std::string encoded(reinterpret_cast<const char*>(name.c_str()), (name.size() + 1) * 2);
    for (uint32_t id = 0; id < 4; ++id) {
        if (bytes_.compare(Entry(id), encoded.size(), encoded) == 0) return id;
    }
    return 0xFFFFFFFF;
}

size_t Layout::Fat(uint32_t sector) const {
    return SectorOffset(Get32(bytes_, 0x4C)) + 4 * static_cast<size_t>(sector);
}

size_t Layout::MiniFat(uint32_t sector) const {
    return SectorOffset(Get32(bytes_, 0x3C)) + 4 * static_cast<size_t>(sector);
}

}  // namespace compound_test

// Compound files for the language-file tests: written by the system's
// structured storage (not by our language-file writer), and a map of a small
// one's fields so that a test can damage them in place.
#pragma once

#include "LanguageFiles.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace compound_test {

using Streams = testing_support::CompoundStreams;

// Writes `streams` into the root storage of a new compound file at `path`.
void WriteCompound(const std::wstring& path, const Streams& streams);

uint32_t Get32(const std::string& bytes, size_t at);
void Put32(std::string& bytes, size_t at, uint32_t value);

// Where the fields of a file with 512-byte sectors, one sector of sector
// table, one directory sector and one mini sector table sector lie.
class Layout {
public:
    explicit Layout(const std::string& bytes) : bytes_(bytes) {}

    size_t Entry(uint32_t id) const;  // directory entry `id`
    // The id of the entry named `name`; 0xFFFFFFFF when there is none.
    uint32_t Find(const std::wstring& name) const;
    size_t Fat(uint32_t sector) const;      // the sector table's entry for `sector`
    size_t MiniFat(uint32_t sector) const;  // the mini sector table's entry for `sector`

    // Offsets within an entry.
    static constexpr size_t kLeft = 0x44;
    static constexpr size_t kRight = 0x48;
    static constexpr size_t kChild = 0x4C;
    static constexpr size_t kStart = 0x74;
    static constexpr size_t kSize = 0x78;

private:
    size_t SectorOffset(uint32_t sector) const { return (static_cast<size_t>(sector) + 1) * 512; }
    const std::string& bytes_;
};

}  // namespace compound_test

// Read-only view of a zip archive held in memory: stored and deflated
// members, optionally enciphered with traditional zip encryption. The bytes
// are not copied; they must outlive the archive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace DuiLib {

class ZipArchive {
public:
    // Reads the central directory; false (and an empty archive) when the
    // bytes are not a well-formed zip archive.
    [[nodiscard]] bool Open(const void* data, size_t size);

    // The member's bytes. Enciphered members are deciphered with `password`.
    // False when there is no such member or it is damaged, unsupported or
    // cannot be deciphered. Names compare without case; '\' matches '/'.
    [[nodiscard]] bool Read(const std::wstring& name, const std::string& password, std::string& out) const;


private:
    struct Member {
        std::wstring key;  // normalised name
        uint16_t flags = 0;
        uint16_t method = 0;
        uint16_t modTime = 0;
        uint32_t crc = 0;
        uint32_t packedSize = 0;
        uint32_t size = 0;
        uint32_t localOffset = 0;
    };
    const Member* Find(const std::wstring& name) const;

    const unsigned char* data_ = nullptr;  // not owned
    size_t size_ = 0;
    std::vector<Member> members_;
};

}  // namespace DuiLib

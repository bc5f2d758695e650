// Read-only view of a zip archive held in memory: stored and deflated
// members, optionally enciphered with traditional zip encryption. The bytes
// are not copied; they must outlive the archive. Nothing is thrown: damaged
// input and allocation failures are both `false`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace DuiLib {

class ZipArchive {
public:
    // Reads the central directory; false (and an empty archive) when the
    // bytes are not a well-formed zip archive. Every member's local header
    // must agree with its directory entry and lie before the directory, and
    // its declared size must be possible: at most kMaxMemberBytes and, when
    // deflated, at most kMaxDeflateRatio times its packed size.
    [[nodiscard]] bool Open(const void* data, size_t size) noexcept;

    // No skin file comes near this size.
    static constexpr uint32_t kMaxMemberBytes = 64u << 20;

    // The member's bytes. Enciphered members are deciphered with `password`.
    // False when there is no such member, when it is larger than `maxBytes`
    // (refused before it is inflated) or damaged, unsupported or cannot be
    // deciphered. Names compare without case; '\' matches '/'.
    [[nodiscard]] bool Read(const std::wstring& name, const std::string& password, std::string& out,
                            uint64_t maxBytes = kMaxMemberBytes) const noexcept;
    // Deflate's best case: about 1032 bytes out for every byte in.
    static constexpr uint64_t kMaxDeflateRatio = 1032;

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
    bool Load(const unsigned char* bytes, size_t size);
    static bool PlausibleSizes(const Member& m);
    static bool LocalHeaderAgrees(const unsigned char* bytes, size_t dataEnd, const Member& m,
                                  const unsigned char* name, size_t nameLength);
    bool ReadMember(const std::wstring& name, const std::string& password, std::string& out, uint64_t maxBytes) const;
    const Member* Find(const std::wstring& name) const;

    const unsigned char* data_ = nullptr;  // not owned
    size_t size_ = 0;
    std::vector<Member> members_;
};

}  // namespace DuiLib

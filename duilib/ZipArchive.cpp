/*
 * Reads members of a zip archive held in memory, without copying it. Open resets the state and
 * calls Load, which finds the end record, walks the central directory and checks each entry's
 * sizes and local header before storing it under a normalised name. The archive then keeps the
 * caller's pointer and a member list. Read looks a member up by that name; ReadMember decrypts it
 * when it is flagged, inflates or copies it, and accepts it only when its length and CRC match the
 * directory.
 */
#include "duilib/ZipArchive.h"

#include "core/Log.h"

#include <windows.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <cwctype>

namespace DuiLib {
namespace {

// Zip fields are little-endian: the bytes 0x34 0x12 read as 0x1234.
uint16_t Get16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Get32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

std::wstring NormaliseName(std::wstring name) {
    // Lowercases the name and turns backslashes into slashes, then drops leading slashes, so
    // \Skin\Main.XML and skin/main.xml find the same member.
    for (auto& c : name) c = c == L'\\' ? L'/' : static_cast<wchar_t>(std::towlower(c));
    while (!name.empty() && name.front() == L'/') name.erase(0, 1);
    return name;
}

std::wstring DecodeName(const unsigned char* p, size_t length, bool utf8) {
    // Names flagged as UTF-8 decode as UTF-8 and all others through the fixed code page; a name
    // that cannot be decoded becomes empty.
    const UINT codePage = utf8 ? CP_UTF8 : 437;
    const int n = MultiByteToWideChar(codePage, 0, reinterpret_cast<const char*>(p), static_cast<int>(length),
                                      nullptr, 0);
    std::wstring name(static_cast<size_t>(std::max(n, 0)), L'\0');
    if (n > 0) {
        MultiByteToWideChar(codePage, 0, reinterpret_cast<const char*>(p), static_cast<int>(length), name.data(), n);
    }
    return name;
}

// Traditional PKWARE stream cipher.
class ZipCipher {
public:
    explicit ZipCipher(const std::string& password) {
        // The three keys start at fixed values and are stirred with each password byte, in order.
        for (char c : password) Update(static_cast<unsigned char>(c));
    }
    unsigned char Decrypt(unsigned char c) {
        const uint32_t t = (keys_[2] & 0xFFFF) | 2;
        // Each plaintext byte is fed back into the keys, so a stream must be decrypted from its
        // first byte, in order, by one cipher object.
        const auto plain = static_cast<unsigned char>(c ^ ((t * (t ^ 1)) >> 8));
        Update(plain);
        return plain;
    }

private:
    void Update(unsigned char c) {
        keys_[0] = Crc(keys_[0], c);
        keys_[1] = (keys_[1] + (keys_[0] & 0xFF)) * 134775813u + 1;
        keys_[2] = Crc(keys_[2], static_cast<unsigned char>(keys_[1] >> 24));
    }
    static uint32_t Crc(uint32_t crc, unsigned char c) {
        const z_crc_t* table = get_crc_table();
        return table[(crc ^ c) & 0xFF] ^ (crc >> 8);
    }
    uint32_t keys_[3] = {0x12345678u, 0x23456789u, 0x34567890u};
};

// zlib's inflate state, ended on every path.
class Inflater {
public:
    // Negative window bits select raw deflate data, with no zlib header or trailer, which is how
    // zip members store it.
    Inflater() { ok_ = inflateInit2(&z_, -MAX_WBITS) == Z_OK; }
    ~Inflater() {
        if (ok_) inflateEnd(&z_);
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    // Inflates all of `in` into `out`, which grows with the data and never
    // past `expected` bytes; true when the stream ends there exactly.
    bool Run(const unsigned char* in, size_t inSize, size_t expected, std::string& out) {
        if (!ok_) return false;
        z_.next_in = const_cast<Bytef*>(in);
        z_.avail_in = static_cast<uInt>(inSize);
        unsigned char block[16384];
        int rc = Z_OK;
        while (rc == Z_OK) {
            z_.next_out = block;
            z_.avail_out = sizeof(block);
            rc = inflate(&z_, Z_NO_FLUSH);
            const size_t produced = sizeof(block) - z_.avail_out;
            // Checked before appending, so the output never exceeds `expected`, even for data that
            // would inflate further.
            if (produced > expected - out.size()) return false;
            out.append(reinterpret_cast<const char*>(block), produced);
        }
        // Any code other than Z_OK ends the loop; only a stream end at exactly the expected length
        // succeeds, so truncated, damaged or short data fail.
        return rc == Z_STREAM_END && out.size() == expected;
    }

private:
    z_stream z_{};
    bool ok_ = false;
};

}  // namespace

bool ZipArchive::Open(const void* data, size_t size) noexcept {
    // Cleared before loading, so a failed Open leaves an empty archive rather than the previous
    // one.
    data_ = nullptr;
    size_ = 0;
    members_.clear();
    try {
        return Load(static_cast<const unsigned char*>(data), size);
    } catch (...) {
        // Only allocation can throw here: the archive is refused like a damaged one.
        LogCurrentException(L"ZipArchive::Open");
        members_.clear();
        return false;
    }
}

bool ZipArchive::Load(const unsigned char* bytes, size_t size) {
    // 22 bytes is the end record without its comment; anything shorter cannot be an archive.
    if (!bytes || size < 22) return false;

    // The end record sits in the last 22 + 65535 bytes (its comment may follow it).
    size_t end = size - 22;
    // For a 70000-byte archive the search runs from 69978 down to 4443; for 100 bytes it runs from
    // 78 down to 0.
    const size_t lowest = size > 22 + 0xFFFF ? size - 22 - 0xFFFF : 0;
    while (Get32(bytes + end) != 0x06054B50) {
        if (end == lowest) return false;
        --end;
    }
    const uint16_t count = Get16(bytes + end + 10);
    const uint32_t dirSize = Get32(bytes + end + 12);
    const uint32_t dirOffset = Get32(bytes + end + 16);
    // The directory must end at or before the end record; the two-step test cannot overflow.
    if (dirOffset > end || dirSize > end - dirOffset) return false;

    std::vector<Member> members;
    size_t p = dirOffset;
    const size_t dirEnd = dirOffset + dirSize;
    for (uint16_t i = 0; i < count; ++i) {
        if (dirEnd - p < 46 || Get32(bytes + p) != 0x02014B50) return false;
        Member m;
        m.flags = Get16(bytes + p + 8);
        m.method = Get16(bytes + p + 10);
        m.modTime = Get16(bytes + p + 12);
        m.crc = Get32(bytes + p + 16);
        m.packedSize = Get32(bytes + p + 20);
        m.size = Get32(bytes + p + 24);
        const size_t nameLength = Get16(bytes + p + 28);
        const size_t extra = Get16(bytes + p + 30);
        const size_t comment = Get16(bytes + p + 32);
        m.localOffset = Get32(bytes + p + 42);
        // The name, extra field and comment together must fit in what remains of the directory.
        if (dirEnd - p - 46 < nameLength + extra + comment) return false;
        const unsigned char* name = bytes + p + 46;
        if (!PlausibleSizes(m) || !LocalHeaderAgrees(bytes, dirOffset, m, name, nameLength)) return false;
        m.key = NormaliseName(DecodeName(name, nameLength, (m.flags & 0x800) != 0));
        members.push_back(std::move(m));
        p += 46 + nameLength + extra + comment;
    }
    // Stored only after every entry has passed, so a damaged entry anywhere rejects the whole
    // archive.
    data_ = bytes;
    size_ = dirOffset;  // member data lies before the central directory
    members_ = std::move(members);
    return true;
}

bool ZipArchive::PlausibleSizes(const Member& m) {
    if (m.size > kMaxMemberBytes) return false;
    // Encrypted members carry a 12-byte cipher header ahead of their data, counted in packedSize.
    const uint32_t cipherHead = (m.flags & 1) ? 12 : 0;
    if (m.packedSize < cipherHead) return false;
    const uint32_t payload = m.packedSize - cipherHead;
    if (m.method == 0) return m.size == payload;
    // Widened to 64 bits so the product cannot overflow; a payload of 1000 bytes may claim at most
    // 1000 * kMaxDeflateRatio.
    if (m.method == 8) return m.size <= static_cast<uint64_t>(payload) * kMaxDeflateRatio;
    return true;  // an unknown method fails when the member is read
}

bool ZipArchive::LocalHeaderAgrees(const unsigned char* bytes, size_t dataEnd, const Member& m,
                                   const unsigned char* name, size_t nameLength) {
    // The local header and its data must lie before dataEnd, the start of the directory.
    if (m.localOffset >= dataEnd || dataEnd - m.localOffset < 30) return false;
    const unsigned char* local = bytes + m.localOffset;
    if (Get32(local) != 0x04034B50) return false;
    if (Get16(local + 6) != m.flags || Get16(local + 8) != m.method) return false;
    // With bit 3 the sizes and CRC follow the data; the header may hold zeros.
    const bool described = (m.flags & 8) != 0;
    const auto agrees = [described](uint32_t stated, uint32_t central) {
        return stated == central || (described && stated == 0);
    };
    if (!agrees(Get32(local + 14), m.crc) || !agrees(Get32(local + 18), m.packedSize) ||
        !agrees(Get32(local + 22), m.size))
        return false;
    // The local extra field can differ in length from the central one, so the end of the header is
    // taken from the local header.
    const size_t header = 30 + nameLength + Get16(local + 28);
    const size_t room = dataEnd - m.localOffset;
    if (header > room || m.packedSize > room - header) return false;
    // The name must match the central one byte for byte, before any decoding.
    return Get16(local + 26) == nameLength && std::memcmp(local + 30, name, nameLength) == 0;
}

const ZipArchive::Member* ZipArchive::Find(const std::wstring& name) const {
    // Linear search; when normalised names repeat, the first entry wins.
    const std::wstring key = NormaliseName(name);
    for (const auto& m : members_) {
        if (m.key == key) return &m;
    }
    return nullptr;
}

bool ZipArchive::Read(const std::wstring& name, const std::string& password, std::string& out,
                      uint64_t maxBytes) const noexcept {
    // On any failure `out` ends up empty, never holding part of a member.
    out.clear();
    try {
        if (ReadMember(name, password, out, maxBytes)) return true;
    } catch (...) {
        // Allocation failures: the member reads as damaged.
        LogCurrentException(L"ZipArchive::Read");
    }
    out.clear();
    return false;
}

bool ZipArchive::ReadMember(const std::wstring& name, const std::string& password, std::string& out,
                            uint64_t maxBytes) const {
    const Member* m = Find(name);
    // maxBytes is tested against the directory's size before any work is done.
    if (!m || m->size > maxBytes || m->localOffset >= size_ || size_ - m->localOffset < 30) return false;
    const unsigned char* local = data_ + m->localOffset;
    if (Get32(local) != 0x04034B50) return false;
    // The header is parsed again here: Load checked it, but where the data starts depends on the
    // local extra length.
    const size_t header = 30 + static_cast<size_t>(Get16(local + 26)) + Get16(local + 28);
    if (size_ - m->localOffset < header || size_ - m->localOffset - header < m->packedSize) return false;
    const unsigned char* packed = local + header;
    size_t packedSize = m->packedSize;

    std::string plain;
    if (m->flags & 1) {
        if (packedSize < 12) return false;
        // A fresh cipher for each read, since its keys advance with every decrypted byte.
        ZipCipher cipher(password);
        unsigned char head[12];
        for (int i = 0; i < 12; ++i) head[i] = cipher.Decrypt(packed[i]);
        // The last header byte repeats the high byte of the CRC (or of the
        // time when the sizes follow the data): a quick password check.
        const auto check = static_cast<unsigned char>((m->flags & 8) ? (m->modTime >> 8) : (m->crc >> 24));
        // A wrong password that passes this one-byte check is left to the CRC test at the end.
        if (head[11] != check) return false;
        plain.resize(packedSize - 12);
        for (size_t i = 0; i < plain.size(); ++i) {
            plain[i] = static_cast<char>(cipher.Decrypt(packed[12 + i]));
        }
        packed = reinterpret_cast<const unsigned char*>(plain.data());
        packedSize = plain.size();
    }

    if (m->method == 0) {
        if (packedSize != m->size) return false;
        out.assign(reinterpret_cast<const char*>(packed), packedSize);
    } else if (m->method == 8) {
        if (!Inflater().Run(packed, packedSize, m->size, out)) return false;
    } else {
        return false;
    }
    // The CRC covers the final output, so it checks the password, the inflation and the stored
    // data together.
    const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(out.data()), static_cast<uInt>(out.size()));
    return crc == m->crc;
}

}  // namespace DuiLib

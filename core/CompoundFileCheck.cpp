/*
 * Validates a compound file's structure in memory and returns false at the first inconsistency.
 * Checker::Run takes its steps in an order where each relies on the one before: the header fixes
 * the sector size and count, the sector table built from it is used to walk the directory chain,
 * and the decoded entries are then walked as a tree from the root. Only the streams that tree
 * reaches have their chains checked against their sizes. Every chain walk refuses ids outside its
 * bound and ids seen twice. The path overload reads the whole file first, and both overloads turn
 * exceptions into false.
 */
#include "core/CompoundFileCheck.h"

#include "core/Handles.h"
#include "core/Log.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Special ids in chains and table slots. kNoStream and kFree share a value: one is used for
// directory links, the other for table slots.
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kNoStream = 0xFFFFFFFF;
constexpr uint32_t kFree = 0xFFFFFFFF;
constexpr uint32_t kTableSector = 0xFFFFFFFD;
constexpr uint32_t kExtensionSector = 0xFFFFFFFC;
constexpr size_t kHeaderDifatEntries = 109;
// A 512-byte sector holds 4 entries and a 4096-byte sector holds 32.
constexpr size_t kEntryBytes = 128;
constexpr uint32_t kMiniSectorBytes = 64;
// Streams smaller than this live in the mini stream, in 64-byte mini sectors.
constexpr uint32_t kMiniStreamCutoff = 4096;

enum EntryType : uint8_t { kUnused = 0, kStorage = 1, kStream = 2, kRoot = 5 };

// Little-endian reads done byte by byte, so neither alignment nor host byte order matters.
uint16_t Get16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Get32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// Rounding-up division: Units(4097, 4096) is 2 and Units(0, x) is 0.
uint64_t Units(uint64_t bytes, uint64_t unit) { return bytes / unit + (bytes % unit != 0 ? 1 : 0); }

// Only the fields the checks use; a type of 0xFF marks an entry whose name length is malformed.
struct Entry {
    uint8_t type = kUnused;
    uint32_t left = kNoStream;
    uint32_t right = kNoStream;
    uint32_t child = kNoStream;
    uint32_t start = kEndOfChain;
    uint64_t size = 0;
};

class Checker {
public:
    // The bytes are not owned and must outlive Run.
    Checker(const unsigned char* bytes, size_t size) : bytes_(bytes), size_(size) {}

    bool Run() {
        if (!ReadHeader() || !ReadSectorTable()) return false;
        std::vector<uint32_t> directory;
        // Header offset 0x30 gives the directory's first sector. An empty chain holds no root
        // entry and is refused.
        if (!Walk(Get32(bytes_ + 0x30), fat_, sectors_, directory) || directory.empty()) return false;
        if (!ReadEntries(directory) || !WalkTree()) return false;
        return CheckStreams();
    }

private:
    bool ReadHeader() {
        static const unsigned char kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
        // 512 bytes is a whole version 3 header; the header's table ids at 0x4C end exactly at
        // byte 512.
        if (size_ < 512 || std::memcmp(bytes_, kSignature, 8) != 0) return false;
        const uint16_t major = Get16(bytes_ + 0x1A);
        const uint16_t shift = Get16(bytes_ + 0x1E);
        if (Get16(bytes_ + 0x1C) != 0xFFFE) return false;
        // shift is a power-of-two exponent: 9 gives 512-byte sectors and 12 gives 4096.
        if (!((major == 3 && shift == 9) || (major == 4 && shift == 12))) return false;
        if (Get16(bytes_ + 0x20) != 6 || Get32(bytes_ + 0x38) != kMiniStreamCutoff) return false;
        version_ = major;
        sectorBytes_ = size_t{1} << shift;
        // A version 4 file must hold at least its 4096-byte header sector. For example, a
        // 2048-byte version 3 file has 3 sectors after its header, and a trailing partial sector
        // is ignored.
        if (size_ < sectorBytes_) return false;
        // Sector n follows the header's sector: only whole sectors count.
        sectors_ = size_ / sectorBytes_ - 1;
        return true;
    }

    // Sector n starts at (n+1) times the sector size, so with 512-byte sectors, sector 2 starts at
    // byte 1536. Callers keep id below sectors_.
    const unsigned char* Sector(uint32_t id) const { return bytes_ + (static_cast<size_t>(id) + 1) * sectorBytes_; }

    // The sector table (FAT), from the sectors the header and the extension
    // chain (DIFAT) name. The header's counts must be those the file holds:
    // the system's reader sizes its tables from them and trusts them.
    bool ReadSectorTable() {
        const uint32_t fatSectors = Get32(bytes_ + 0x2C);
        // Zero table sectors cannot describe any chain, and more table sectors than the file holds
        // cannot all be distinct.
        if (fatSectors == 0 || fatSectors > sectors_) return false;
        std::vector<uint32_t> ids;
        // The header names up to 109 table sectors; only as many as the count are taken.
        for (size_t i = 0; i < kHeaderDifatEntries && ids.size() < fatSectors; ++i) {
            ids.push_back(Get32(bytes_ + 0x4C + 4 * i));
        }
        const size_t perSector = sectorBytes_ / 4;
        // Each extension sector names perSector-1 table sectors and uses its last slot to link to
        // the next. For example, 300 table sectors with 512-byte sectors need Units(191, 127) = 2
        // extension sectors.
        const size_t extensionSectors =
            fatSectors > kHeaderDifatEntries ? Units(fatSectors - kHeaderDifatEntries, perSector - 1) : 0;
        if (Get32(bytes_ + 0x48) != extensionSectors) return false;
        // Extension and table sectors share one seen set, so no sector may serve as both.
        std::vector<bool> seen(sectors_, false);
        std::vector<uint32_t> extension;
        uint32_t next = Get32(bytes_ + 0x44);
        while (ids.size() < fatSectors) {
            if (next >= sectors_ || seen[next]) return false;
            seen[next] = true;
            extension.push_back(next);
            const unsigned char* sector = Sector(next);
            for (size_t i = 0; i + 1 < perSector && ids.size() < fatSectors; ++i) ids.push_back(Get32(sector + 4 * i));
            next = Get32(sector + 4 * (perSector - 1));
        }
        // After the last needed extension sector the link must end. When there is no extension,
        // the header's start field itself must be an end or free mark.
        if (next != kEndOfChain && next != kFree) return false;
        fat_.reserve(ids.size() * perSector);
        for (uint32_t id : ids) {
            if (id >= sectors_ || seen[id]) return false;
            seen[id] = true;
            const unsigned char* sector = Sector(id);
            for (size_t i = 0; i < perSector; ++i) fat_.push_back(Get32(sector + 4 * i));
        }
        // The table marks its own sectors and those of its extension, so no
        // chain can run through them.
        for (uint32_t id : ids) {
            if (id >= fat_.size() || fat_[id] != kTableSector) return false;
        }
        for (uint32_t id : extension) {
            if (id >= fat_.size() || fat_[id] != kExtensionSector) return false;
        }
        return true;
    }

    // The chain from `start` through `table`: every id below `limit` and
    // within the table, none twice, ended by the end-of-chain mark.
    static bool Walk(uint32_t start, const std::vector<uint32_t>& table, size_t limit, std::vector<uint32_t>& chain) {
        chain.clear();
        // The bound is the smaller of the limit and the table's length. table[id] is only read
        // after id passes this bound, and since no id repeats, the walk ends even when the table
        // loops.
        const size_t bound = limit < table.size() ? limit : table.size();
        std::vector<bool> seen(bound, false);
        for (uint32_t id = start; id != kEndOfChain; id = table[id]) {
            if (id >= bound || seen[id]) return false;
            seen[id] = true;
            chain.push_back(id);
        }
        return true;
    }

    bool ReadEntries(const std::vector<uint32_t>& directory) {
        // A type is taken only when the name length is even and at most 64 bytes.
        const size_t perSector = sectorBytes_ / kEntryBytes;
        entries_.reserve(directory.size() * perSector);
        for (uint32_t id : directory) {
            for (size_t i = 0; i < perSector; ++i) {
                const unsigned char* p = Sector(id) + i * kEntryBytes;
                Entry e;
                const uint16_t nameBytes = Get16(p + 0x40);
                if (nameBytes > 64 || nameBytes % 2 != 0) e.type = 0xFF;  // refused if the tree reaches it
                else e.type = p[0x42];
                e.left = Get32(p + 0x44);
                e.right = Get32(p + 0x48);
                e.child = Get32(p + 0x4C);
                e.start = Get32(p + 0x74);
                // Version 3 files may leave garbage in the size's high half.
                e.size = version_ == 3 ? Get32(p + 0x78) : (Get32(p + 0x78) | (uint64_t{Get32(p + 0x7C)} << 32));
                entries_.push_back(e);
            }
        }
        // entries_ is not empty here, because the directory chain was not empty and each sector
        // holds at least 4 entries.
        return entries_[0].type == kRoot;
    }

    // kNoStream means no link; any other id must name an entry that was read.
    bool InRange(uint32_t id) const { return id == kNoStream || id < entries_.size(); }

    // Every entry reachable from the root, each reached once; without
    // recursion, so a deep tree costs no stack.
    bool WalkTree() {
        const Entry& root = entries_[0];
        // The root's own siblings are only range-checked; the walk starts from its child.
        if (!InRange(root.left) || !InRange(root.right) || !InRange(root.child)) return false;
        reached_.assign(entries_.size(), false);
        reached_[0] = true;
        std::vector<uint32_t> pending{root.child};
        while (!pending.empty()) {
            const uint32_t id = pending.back();
            pending.pop_back();
            if (id == kNoStream) continue;
            // A second arrival at an entry means a shared subtree or a loop, and is refused.
            if (id >= entries_.size() || reached_[id]) return false;
            reached_[id] = true;
            const Entry& e = entries_[id];
            if (e.type != kStorage && e.type != kStream) return false;
            if (!InRange(e.left) || !InRange(e.right) || !InRange(e.child)) return false;
            // Only storages may have children.
            if (e.type == kStream && e.child != kNoStream) return false;
            pending.push_back(e.left);
            pending.push_back(e.right);
            pending.push_back(e.child);
        }
        return true;
    }

    // The mini stream (the root's chain), the mini sector table, and every
    // reached stream's chain, each long enough for the stream's size.
    bool CheckStreams() {
        std::vector<uint32_t> chain;
        const Entry& root = entries_[0];
        // The root's chain holds the mini stream and must cover root.size in whole sectors.
        if (!Walk(root.start, fat_, sectors_, chain) || chain.size() < Units(root.size, sectorBytes_)) return false;

        std::vector<uint32_t> miniFatChain;
        // Header offsets 0x3C and 0x40 give the mini table's first sector and its sector count,
        // and the chain must have exactly that count. An empty mini table starts with the end mark
        // and has a count of 0.
        if (!Walk(Get32(bytes_ + 0x3C), fat_, sectors_, miniFatChain) || miniFatChain.size() != Get32(bytes_ + 0x40))
            return false;
        std::vector<uint32_t> miniFat;
        miniFat.reserve(miniFatChain.size() * sectorBytes_ / 4);
        for (uint32_t id : miniFatChain) {
            for (size_t i = 0; i < sectorBytes_ / 4; ++i) miniFat.push_back(Get32(Sector(id) + 4 * i));
        }

        // Mini sectors lie in the mini stream, whose size the root gives.
        const size_t miniLimit =
            static_cast<size_t>(std::min<uint64_t>(Units(root.size, kMiniSectorBytes), miniFat.size()));
        for (size_t id = 1; id < entries_.size(); ++id) {
            const Entry& e = entries_[id];
            // An empty stream is never read, whatever its chain.
            if (!reached_[id] || e.type != kStream || e.size == 0) continue;
            // Below the cutoff a stream uses mini sectors: a 100-byte stream needs Units(100, 64)
            // = 2 of them.
            const bool mini = e.size < kMiniStreamCutoff;
            const bool walked = mini ? Walk(e.start, miniFat, miniLimit, chain) : Walk(e.start, fat_, sectors_, chain);
            if (!walked || chain.size() < Units(e.size, mini ? kMiniSectorBytes : sectorBytes_)) return false;
        }
        return true;
    }

    const unsigned char* bytes_;
    size_t size_;
    uint16_t version_ = 0;
    size_t sectorBytes_ = 0;
    size_t sectors_ = 0;
    std::vector<uint32_t> fat_;
    std::vector<Entry> entries_;
    std::vector<bool> reached_;
};

}  // namespace

bool IsSoundCompoundFile(const void* bytes, size_t size) noexcept {
    // A null pointer gives false. Exceptions from the vectors' allocations are logged and become
    // false.
    if (!bytes) return false;
    try {
        return Checker(static_cast<const unsigned char*>(bytes), size).Run();
    } catch (...) {
        LogCurrentException(L"IsSoundCompoundFile");  // memory ran out
        return false;
    }
}

bool IsSoundCompoundFile(const wchar_t* path) noexcept {
    try {
        core::UniqueFile file(
            CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        LARGE_INTEGER size{};
        // Files over the cap are refused before anything is allocated.
        if (!file || !GetFileSizeEx(file.get(), &size) || size.QuadPart < 0 ||
            static_cast<uint64_t>(size.QuadPart) > kMaxCheckedCompoundFileBytes)
            return false;
        std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
        DWORD read = 0;
        // One ReadFile call is enough because the cap keeps the size well within a DWORD; a short
        // read counts as failure. An empty file skips the read and then fails the header check.
        if (!bytes.empty() && (!ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) ||
                               read != bytes.size()))
            return false;
        return IsSoundCompoundFile(bytes.data(), bytes.size());
    } catch (...) {
        LogCurrentException(L"IsSoundCompoundFile");
        return false;
    }
}

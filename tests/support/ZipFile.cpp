#include "ZipFile.h"

#include <zlib.h>

#include <cstdint>

namespace testing_support {
namespace {

void Put16(std::string& out, uint32_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

void Put32(std::string& out, uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

}  // namespace

std::string StoredZip(const std::vector<std::pair<std::string, std::string>>& members) {
    std::string body;
    std::string directory;
    for (const auto& [name, bytes] : members) {
        const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), uInt(bytes.size())));
        const uint32_t offset = uint32_t(body.size());
        // Version 20, no flags, stored, time 0, date 1980-01-01.
        const auto common = [&](std::string& out) {
            Put16(out, 20);
            Put16(out, 0);
            Put16(out, 0);
            Put16(out, 0);
            Put16(out, (1 << 5) | 1);
            Put32(out, crc);
            Put32(out, uint32_t(bytes.size()));
            Put32(out, uint32_t(bytes.size()));
            Put16(out, uint32_t(name.size()));
            Put16(out, 0);
        };
        body += "PK\x03\x04";
        common(body);
        body += name + bytes;
        directory += "PK\x01\x02";
        Put16(directory, 20);
        common(directory);
        Put16(directory, 0);  // comment
        Put16(directory, 0);  // disk
        Put16(directory, 0);  // internal attributes
        Put32(directory, 0);  // external attributes
        Put32(directory, offset);
        directory += name;
    }
    const uint32_t directoryOffset = uint32_t(body.size());
    body += directory + "PK\x05\x06";
    Put16(body, 0);
    Put16(body, 0);
    Put16(body, uint32_t(members.size()));
    Put16(body, uint32_t(members.size()));
    Put32(body, uint32_t(directory.size()));
    Put32(body, directoryOffset);
    Put16(body, 0);
    return body;
}

}  // namespace testing_support

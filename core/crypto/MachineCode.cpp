/*
 * Derives a machine code from hardware. Its inputs are disk serial numbers, asked of the drives
 * through SMART, a SCSI miniport or the storage property query, and a text made from CRC-32 values
 * of a page of physical memory. HardwareIdHash joins these texts, caps them at 4096 characters and
 * passes them to Md5Hex; MachineCodeFromHash hashes that result again and keeps 16 characters in
 * upper case. The sources arrive as function pointers in HardwareIdSources, so HardwareIdHash can
 * run on inputs other than the system's. Failed device or system calls give empty text instead of
 * an error.
 */
#include "core/crypto/MachineCode.h"

#include "core/base/Handles.h"
#include "core/base/TextConvert.h"
#include "core/crypto/Md5.h"

#include <winioctl.h>
#include <ntddscsi.h>
#include <winternl.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// This cap limits the collected source text and also sets the size of the storage property answer
// buffer.
constexpr size_t kSourceLimit = 4096;
constexpr DWORD kIdentifyBufferSize = 512;
// The miniport's IDENTIFY function (FILE_DEVICE_SCSI << 16 | 0x0501).
constexpr DWORD kScsiMiniportIdentify = 0x001b0501;

void AppendLimited(std::string& text, const std::string& piece) {
    // Appends only what still fits under the cap: with 4090 characters held, a 20-character piece
    // adds 6, and a full text adds none.
    text.append(piece, 0, kSourceLimit - std::min(kSourceLimit, text.size()));
}

constexpr std::array<uint32_t, 256> BuildCrcTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        // Reflected CRC-32 polynomial, one bit per step, so table[i] is the CRC contribution of
        // the single byte i.
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}

constexpr std::array<uint32_t, 256> kCrcTable = BuildCrcTable();

core::UniqueFile OpenDevice(const wchar_t* format, int index, DWORD access) {
    wchar_t name[32];
    swprintf(name, 32, format, index);
    // Both share flags let the device open while other handles have it open.
    return core::UniqueFile(CreateFileW(name, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                        nullptr));
}

// The serial number field (words 10-19) of 512 bytes of IDENTIFY data.
std::string SerialOfIdentifyData(const uint8_t* data) {
    uint16_t words[256];
    // Copying into words keeps the 16-bit reads independent of the buffer's alignment.
    std::memcpy(words, data, sizeof words);
    return IdentifyWordsToString(words, 10, 19);
}

// IDENTIFY through SMART on physical drive `drive`; false when it does not answer.
bool SmartIdentify(int drive, std::string& serial) {
    core::UniqueFile device = OpenDevice(L"\\\\.\\PhysicalDrive%d", drive, GENERIC_READ | GENERIC_WRITE);
    if (!device) return false;
    GETVERSIONINPARAMS version{};
    DWORD returned = 0;
    // SMART_GET_VERSION reports which IDE devices exist; an empty device map means there is
    // nothing to ask.
    if (!DeviceIoControl(device.get(), SMART_GET_VERSION, nullptr, 0, &version, sizeof version, &returned, nullptr) ||
        version.bIDEDeviceMap == 0)
        return false;

    SENDCMDINPARAMS in{};
    in.cBufferSize = kIdentifyBufferSize;
    in.irDriveRegs.bSectorCountReg = 1;
    in.irDriveRegs.bSectorNumberReg = 1;
    in.irDriveRegs.bDriveHeadReg = (drive & 1) ? 0xB0 : 0xA0;
    // Bit 4 + drive of the map marks an ATAPI device, which is sent the ATAPI identify command
    // instead.
    in.irDriveRegs.bCommandReg = ((version.bIDEDeviceMap >> drive) & 0x10) ? ATAPI_ID_CMD : ID_CMD;
    in.bDriveNumber = BYTE(drive);
    // The Windows structures declare bBuffer with one byte, so that byte is subtracted before the
    // 512 data bytes are added.
    std::vector<uint8_t> out(sizeof(SENDCMDOUTPARAMS) - 1 + kIdentifyBufferSize);
    if (!DeviceIoControl(device.get(), SMART_RCV_DRIVE_DATA, &in, sizeof(SENDCMDINPARAMS) - 1, out.data(),
                         DWORD(out.size()), &returned, nullptr))
        return false;
    serial = SerialOfIdentifyData(out.data() + offsetof(SENDCMDOUTPARAMS, bBuffer));
    return true;
}

// Asks drives 0 to 3 and joins their serials without a separator; firstOnly stops at the first
// drive that answers.
std::string SmartSerials(bool firstOnly) {
    std::string text;
    for (int drive = 0; drive < 4; ++drive) {
        std::string serial;
        if (!SmartIdentify(drive, serial)) continue;
        AppendLimited(text, serial);
        if (firstOnly) break;
    }
    return text;
}

// IDENTIFY DEVICE through the SCSI miniport of port `port` for `target`.
bool ScsiIdentify(HANDLE port, int target, std::string& serial) {
    constexpr size_t kHeader = sizeof(SRB_IO_CONTROL);
    constexpr size_t kOutSize = sizeof(SENDCMDOUTPARAMS) - 1 + kIdentifyBufferSize;
    // One buffer holds the SRB_IO_CONTROL header and, right behind it, the request; the miniport
    // writes its answer over the same bytes.
    std::vector<uint8_t> buffer(kHeader + kOutSize);
    auto* srb = reinterpret_cast<SRB_IO_CONTROL*>(buffer.data());
    srb->HeaderLength = sizeof(SRB_IO_CONTROL);
    std::memcpy(srb->Signature, "SCSIDISK", 8);
    srb->Timeout = 10000;
    // Length counts only the bytes after the header, here the full answer size.
    srb->Length = kOutSize;
    srb->ControlCode = kScsiMiniportIdentify;
    auto* in = reinterpret_cast<SENDCMDINPARAMS*>(buffer.data() + kHeader);
    in->irDriveRegs.bCommandReg = ID_CMD;
    in->bDriveNumber = BYTE(target);
    DWORD returned = 0;
    if (!DeviceIoControl(port, IOCTL_SCSI_MINIPORT, buffer.data(), DWORD(kHeader + sizeof(SENDCMDINPARAMS) - 1),
                         buffer.data(), DWORD(buffer.size()), &returned, nullptr))
        return false;
    const uint8_t* identify = buffer.data() + kHeader + offsetof(SENDCMDOUTPARAMS, bBuffer);
    if (identify[54] == 0) return false;  // no model number: nothing there
    serial = SerialOfIdentifyData(identify);
    return true;
}

// Tries ports 0 and 1, with targets 0 and 1 on each. firstPerPort ends only the inner loop, so up
// to one serial per port is kept.
std::string ScsiSerials(bool firstPerPort) {
    std::string text;
    for (int portIndex = 0; portIndex < 2; ++portIndex) {
        core::UniqueFile port = OpenDevice(L"\\\\.\\Scsi%d:", portIndex, GENERIC_READ | GENERIC_WRITE);
        if (!port) continue;
        for (int target = 0; target < 2; ++target) {
            std::string serial;
            if (!ScsiIdentify(port.get(), target, serial)) continue;
            AppendLimited(text, serial);
            if (firstPerPort) break;
        }
    }
    return text;
}

// Returns the first serial found in a drive's storage descriptor. A drive that fails to open or to
// answer ends the search, while one with no serial offset lets the next drive try.
std::string StorageDescriptorSerial() {
    for (int drive = 0; drive < 4; ++drive) {
        // Access 0 opens the device without read or write rights, which this property query does
        // not need.
        core::UniqueFile device = OpenDevice(L"\\\\.\\PhysicalDrive%d", drive, 0);
        if (!device) break;
        STORAGE_PROPERTY_QUERY query{};
        query.PropertyId = StorageDeviceProperty;
        query.QueryType = PropertyStandardQuery;
        std::vector<char> answer(kSourceLimit);
        DWORD returned = 0;
        if (!DeviceIoControl(device.get(), IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof query, answer.data(),
                             DWORD(answer.size()), &returned, nullptr))
            break;
        const auto* descriptor = reinterpret_cast<const STORAGE_DEVICE_DESCRIPTOR*>(answer.data());
        // The serial is a zero-terminated string at this offset inside the answer; 0 means the
        // drive reports none.
        const size_t offset = descriptor->SerialNumberOffset;
        if (offset == 0) continue;
        // The driver's answer need not hold the closing zero: stop at its end.
        const size_t end = std::min<size_t>(returned, answer.size());
        if (offset >= end) continue;
        return std::string(answer.data() + offset, strnlen(answer.data() + offset, end - offset));
    }
    return {};
}

using ZwOpenSectionFn = NTSTATUS(NTAPI*)(HANDLE*, ACCESS_MASK, OBJECT_ATTRIBUTES*);
using ZwMapViewOfSectionFn = NTSTATUS(NTAPI*)(HANDLE, HANDLE, void**, ULONG_PTR, SIZE_T, LARGE_INTEGER*, SIZE_T*,
                                              int, ULONG, ULONG);
using ZwUnmapViewOfSectionFn = NTSTATUS(NTAPI*)(HANDLE, void*);
using RtlInitUnicodeStringFn = void(NTAPI*)(UNICODE_STRING*, const wchar_t*);

template <typename Fn>
Fn NtdllFunction(HMODULE ntdll, const char* name) {
    // GetProcAddress returns FARPROC; going through void* converts it to the wanted function
    // pointer type.
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(ntdll, name)));
}

}  // namespace

// Standard CRC-32: start with all ones and invert at the end. "123456789" gives 0xCBF43926.
uint32_t Crc32(const uint8_t* bytes, size_t length) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; ++i) crc = kCrcTable[(crc ^ bytes[i]) & 0xff] ^ (crc >> 8);
    return ~crc;
}

std::string IdentifyWordsToString(const uint16_t* words, int first, int last) {
    std::string text;
    for (int i = first; i <= last; ++i) {
        // ATA strings keep the first character of each pair in the word's high byte, so 0x4142
        // yields "AB". Trailing padding spaces are then removed.
        text += char(words[i] >> 8);
        text += char(words[i] & 0xff);
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// Method 0 joins every SMART serial, or else every SCSI one. Any other method takes the first
// serial from the descriptor, SMART and SCSI routes, in that order.
std::string GetDiskSerialText(int method) {
    if (method == 0) {
        std::string text = SmartSerials(false);
        return text.empty() ? ScsiSerials(false) : text;
    }
    std::string text = StorageDescriptorSerial();
    if (text.empty()) text = SmartSerials(true);
    if (text.empty()) text = ScsiSerials(true);
    return text;
}

std::string FirmwareIdFromMemory(const uint8_t* memory) {
    char text[20];
    // Two CRCs over overlapping 2048-byte windows, bytes 0-2047 and 1024-3071, both inside the
    // 4096-byte view. Each prints at least four hex digits and the pair at most 16 characters,
    // which fits the 20-byte buffer.
    std::snprintf(text, sizeof text, "%04X%04X", unsigned(Crc32(memory, 2048)), unsigned(Crc32(memory + 1024, 2048)));
    return text;
}

std::string GetFirmwareIdText() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (!ntdll) return {};
    // The native functions are looked up at run time; if any is absent, the firmware id is empty.
    const auto openSection = NtdllFunction<ZwOpenSectionFn>(ntdll, "ZwOpenSection");
    const auto mapView = NtdllFunction<ZwMapViewOfSectionFn>(ntdll, "ZwMapViewOfSection");
    const auto unmapView = NtdllFunction<ZwUnmapViewOfSectionFn>(ntdll, "ZwUnmapViewOfSection");
    const auto initString = NtdllFunction<RtlInitUnicodeStringFn>(ntdll, "RtlInitUnicodeString");
    if (!openSection || !mapView || !unmapView || !initString) return {};

    UNICODE_STRING name;
    initString(&name, L"\\Device\\PhysicalMemory");
    OBJECT_ATTRIBUTES attributes{};
    attributes.Length = sizeof attributes;
    attributes.ObjectName = &name;
    attributes.Attributes = OBJ_CASE_INSENSITIVE;
    core::UniqueHandle section;
    // A negative NTSTATUS means failure and gives an empty id.
    if (openSection(section.put(), SECTION_MAP_READ, &attributes) < 0) return {};

    void* view = nullptr;
    LARGE_INTEGER offset{};
    offset.QuadPart = 0xFE000;
    SIZE_T viewSize = 4096;
    // The ViewShare value of the native SECTION_INHERIT type.
    constexpr int kViewShare = 1;
    if (mapView(section.get(), GetCurrentProcess(), &view, 0, viewSize, &offset, &viewSize, kViewShare, 0,
                PAGE_READONLY) < 0 ||
        !view)
        return {};
    std::string text = FirmwareIdFromMemory(static_cast<const uint8_t*>(view));
    unmapView(GetCurrentProcess(), view);
    return text;
}

HardwareIdSources SystemHardwareIdSources() { return {GetDiskSerialText, GetFirmwareIdText}; }

std::string HardwareIdHash(const HardwareIdSources& sources) {
    // Method 0's serials come first, then the firmware id. Only when both are empty does the
    // descriptor-first search run.
    std::string text = sources.diskSerial(0);
    text += sources.firmwareId();
    text.resize(std::min(text.size(), kSourceLimit));
    if (text.empty()) text = sources.diskSerial(1);
    char hash[260];
    Md5Hex(text.c_str(), hash, sizeof hash);
    return hash;
}

std::wstring MachineCodeFromHash(const std::wstring& hash) {
    // An empty hash is replaced by "1" so a code always results. The text is narrowed with the
    // thread's ANSI code page before hashing.
    const std::string narrow = WideToString(hash.empty() ? L"1" : hash, CP_THREAD_ACP);
    char digest[64];
    Md5Hex(narrow.c_str(), digest, sizeof digest);
    std::wstring code;
    // Keeps the first 16 characters of the digest and raises 'a' to 'f' to capitals: "3f9a..."
    // becomes "3F9A...".
    for (int i = 0; i < 16; ++i) code += wchar_t(digest[i] >= 'a' ? digest[i] - 'a' + 'A' : digest[i]);
    return code;
}

namespace {

bool CopyOut(const std::wstring& text, wchar_t* buffer, int size) {
    if (!buffer || size <= 0) return false;
    // lstrcpynW cuts the copy to size - 1 characters plus the terminator.
    lstrcpynW(buffer, text.c_str(), size);
    return true;
}

}  // namespace

bool GetHardwareIdHash(wchar_t* buffer, int size) {
    return CopyOut(StringToWide(HardwareIdHash(SystemHardwareIdSources()), CP_THREAD_ACP), buffer, size);
}

bool GetMachineCode(wchar_t* buffer, int size) {
    wchar_t hash[256] = {};
    const bool made = GetHardwareIdHash(hash, 256);
    // Without a hash, the empty text falls through to MachineCodeFromHash's "1" default.
    return CopyOut(MachineCodeFromHash(made ? hash : L""), buffer, size);
}

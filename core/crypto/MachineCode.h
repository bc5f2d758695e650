// The machine code: 16 upper-case hex digits that identify this computer,
// the same on every run, derived from a disk serial number and a checksum of
// firmware memory. Computed once at start-up when the session holds none.
//
// The two platform sources sit behind HardwareIdSources so the hashing chain
// can be fed given texts; every source that fails gives an empty text, and
// the code is then that of the empty text.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// The identifier texts of one computer, narrow, each at most 4096 bytes.
struct HardwareIdSources {
    std::function<std::string(int method)> diskSerial;
    std::function<std::string()> firmwareId;
};

// The sources of the running system: GetDiskSerialText and GetFirmwareIdText.
HardwareIdSources SystemHardwareIdSources();

// The MD5 hex of diskSerial(0) + firmwareId() (cut to 4096 bytes), or of
// diskSerial(1) when that text is empty.
std::string HardwareIdHash(const HardwareIdSources& sources);

// The upper-case first half of the MD5 hex of the hash text in the thread's
// ANSI code page; an empty hash counts as "1".
std::wstring MachineCodeFromHash(const std::wstring& hash);

// Copy at most size - 1 characters; false only without a buffer.
[[nodiscard]] bool GetMachineCode(wchar_t* buffer, int size);
[[nodiscard]] bool GetHardwareIdHash(wchar_t* buffer, int size);

// Method 0: the IDENTIFY serials of every SMART drive 0-3 that answers, else
// of the SCSI miniport targets. Method 1: the storage descriptor serial of
// the first drive that has one, else the first SMART drive, else the first
// target on each SCSI port. Empty when nothing answers.
std::string GetDiskSerialText(int method);

// "%04X%04X" of the CRC-32 of two ranges of the 4096 bytes of physical
// memory at 0xFE000; empty when that memory cannot be read.
std::string GetFirmwareIdText();
std::string FirmwareIdFromMemory(const uint8_t* memory);  // the 4096 bytes

// CRC-32 of ISO-HDLC / IEEE 802.3 (reflected, polynomial 0xEDB88320).
[[nodiscard]] uint32_t Crc32(const uint8_t* bytes, size_t length);

// An ATA IDENTIFY string field: words first..last, high byte first, with
// trailing blanks removed.
std::string IdentifyWordsToString(const uint16_t* words, int first, int last);

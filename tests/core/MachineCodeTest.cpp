/*
 * Tests the machine code chain. Disk and firmware texts from replaceable sources are joined, cut
 * to 4096 bytes and hashed to 32 lowercase hex digits, and MachineCodeFromHash turns that hash
 * into 16 uppercase hex digits. The helpers that read raw identify words, firmware memory and
 * CRC-32 are checked with fixed inputs. The live functions are checked for a stable result and for
 * how they handle their buffers.
 */
#include "core/crypto/MachineCode.h"

#include <gtest/gtest.h>

#include <cwctype>
#include <string>
#include <vector>

namespace {

// The disk source returns disk0 for method 0 and disk1 for any other method, and records each
// method it is asked for when methods is given. The firmware source returns its fixed text. Both
// lambdas capture by value, so the methods pointer must stay valid while the sources are called.
HardwareIdSources GivenTexts(std::string disk0, std::string firmware, std::string disk1,
                             std::vector<int>* methods = nullptr) {
    return {[=](int method) {
                if (methods) methods->push_back(method);
                return method == 0 ? disk0 : disk1;
            },
            [=] { return firmware; }};
}

TEST(MachineCode, HashingChainOfGivenTexts) {
    struct Case {
        const char* name;
        std::string disk0, firmware, disk1;
        const char* hash;
        const wchar_t* code;
    };
    const Case cases[] = {
        {"disk and firmware joined", "SERIAL123", "0A1B2C3D", "unused", "236e859abd33e5ab7f336b6a23aa28f9",
         L"F7D093CFA44614FE"},
        {"nothing readable", "", "", "", "d41d8cd98f00b204e9800998ecf8427e", L"74BE16979710D4C4"},
        {"second disk method", "", "", "DISKONE", "a2db46ce566dcd92d6f6562a93dd585a", L"DFC526859B566F74"},
        {"joined text cut to 4096 bytes", std::string(3000, 'A'), std::string(3000, 'B'), "",
         "1ef175897b4d3cd7b2a2b9ed858aefc1", L"C85031B6D8A294BE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string hash = HardwareIdHash(GivenTexts(c.disk0, c.firmware, c.disk1));
        EXPECT_EQ(hash, c.hash);
        // The hash is widened one character at a time, matching the wide hash the live
        // GetHardwareIdHash hands to MachineCodeFromHash below.
        EXPECT_EQ(MachineCodeFromHash(std::wstring(hash.begin(), hash.end())), c.code);
    }
    EXPECT_EQ(MachineCodeFromHash(L""), L"C4CA4238A0B92382");  // an empty hash counts as "1"
}

// With firmware text present, only disk method 0 is asked for. Method 1 follows only when both the
// first disk text and the firmware text are empty.
TEST(MachineCode, SecondDiskMethodOnlyWhenTheFirstTextIsEmpty) {
    std::vector<int> methods;
    (void)HardwareIdHash(GivenTexts("", "F1B06", "DISKONE", &methods));
    EXPECT_EQ(methods, std::vector<int>{0});
    methods.clear();
    (void)HardwareIdHash(GivenTexts("", "", "DISKONE", &methods));
    EXPECT_EQ(methods, (std::vector<int>{0, 1}));
}

TEST(MachineCode, ThisComputerGivesAStableCode) {
    wchar_t first[256];
    wchar_t second[256];
    // Two calls must agree, and the code must be 16 uppercase hex digits equal to
    // MachineCodeFromHash of the live hash. A 5-character buffer gets the first 4 digits and the
    // closing zero. A null buffer and a zero size both give false.
    ASSERT_TRUE(GetMachineCode(first, 256));
    ASSERT_TRUE(GetMachineCode(second, 256));
    const std::wstring code = first;
    EXPECT_EQ(code, second);
    ASSERT_EQ(code.size(), 16u);
    for (wchar_t c : code) EXPECT_TRUE(iswdigit(c) || (c >= L'A' && c <= L'F')) << code;

    wchar_t hash[256];
    ASSERT_TRUE(GetHardwareIdHash(hash, 256));
    EXPECT_EQ(MachineCodeFromHash(hash), code);

    wchar_t small[5];
    ASSERT_TRUE(GetMachineCode(small, 5));
    EXPECT_EQ(std::wstring(small), code.substr(0, 4));
    EXPECT_FALSE(GetMachineCode(nullptr, 16));
    EXPECT_FALSE(GetHardwareIdHash(hash, 0));
}

// Fills 4096 bytes from a fixed linear congruential sequence, keeping bits 16 to 23 of each 31-bit
// state, so the firmware text is the same on every run. Only the first byte changes between calls.
std::vector<uint8_t> FirmwareBytes(uint8_t first) {
    std::vector<uint8_t> bytes;
    uint32_t x = 12345;
    for (int i = 0; i < 4096; ++i) {
        x = (x * 1103515245u + 12345u) & 0x7fffffff;
        bytes.push_back(uint8_t(x >> 16));
    }
    bytes[0] = first;
    return bytes;
}

// The two inputs differ only in byte 0, and only the leading checksum changes, so that checksum
// covers byte 0. The trailing "6EA6CEDA" comes from a range that does not include it.
TEST(MachineCode, FirmwareTextOfTwoOverlappingRanges) {
    EXPECT_EQ(FirmwareIdFromMemory(FirmwareBytes(0).data()), "8940CD236EA6CEDA");
    // A checksum below 0x10000000 prints with fewer than 8 digits.
    EXPECT_EQ(FirmwareIdFromMemory(FirmwareBytes(40).data()), "F1B066EA6CEDA");
}

TEST(MachineCode, Crc32CheckValues) {
    const uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    // 0xCBF43926 is the standard CRC-32 check value for "123456789", and an input of no bytes
    // gives zero.
    EXPECT_EQ(Crc32(check, sizeof check), 0xCBF43926u);
    EXPECT_EQ(Crc32(check, 0), 0u);
}

// Words 10 to 19 hold the 20 characters, high byte first, and the last index is inclusive.
// Trailing spaces are dropped while leading ones stay, so a single word of two spaces gives an
// empty text.
TEST(MachineCode, IdentifySerialField) {
    // Two characters per word, the first in the high byte.
    const std::string field = "  SN-0042 X         ";
    uint16_t words[256] = {};
    for (int i = 0; i < 10; ++i) words[10 + i] = uint16_t((uint8_t(field[2 * i]) << 8) | uint8_t(field[2 * i + 1]));
    words[20] = ('Z' << 8) | 'Z';
    EXPECT_EQ(IdentifyWordsToString(words, 10, 19), "  SN-0042 X");
    EXPECT_EQ(IdentifyWordsToString(words, 20, 20), "ZZ");
    words[30] = 0x2020;
    EXPECT_EQ(IdentifyWordsToString(words, 30, 30), "");
}

}  // namespace

/*
 * Checks that ReadRegistryText returns a REG_SZ value in full, whether or not its stored bytes end
 * in a zero. Texts of 260 and 5000 characters, an empty text and non-ASCII text are covered. A
 * DWORD value, a missing value and a missing key must all return false and leave the caller's text
 * unchanged.
 */
#include "core/RegistryText.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

constexpr wchar_t kKey[] = L"Software\\Snipvera";

// Stores `bytes` bytes of `data`: texts with or without their closing zero.
void Store(const wchar_t* name, DWORD type, const void* data, DWORD bytes) {
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kKey, name, type, data, bytes), ERROR_SUCCESS) << name;
}

TEST(RegistryText, StoredTextsReadBackWhole) {
    const testing_support::RegistrySandbox registry;
    const std::wstring longest(260, L'7');
    const std::wstring huge(5000, L'x');
    const struct {
        const wchar_t* name;
        std::wstring text;
        bool withZero;
    } cases[] = {
        {L"longestWithoutZero", longest, false},  // as the program writes its texts
        {L"longestWithZero", longest, true},      // as installers write theirs
        {L"huge", huge, false},
        {L"empty", L"", false},
        {L"unicode", L"\u8F93\u51FA", true},
    };
    for (const auto& c : cases) {
        // The byte count covers the characters plus, when asked, the closing zero: the
        // 260-character text is stored as 520 bytes without it and 522 with it.
        const DWORD bytes = static_cast<DWORD>((c.text.size() + (c.withZero ? 1 : 0)) * sizeof(wchar_t));
        Store(c.name, REG_SZ, c.text.c_str(), bytes);
        // Starting from "before" shows that a successful read replaces the whole text, including
        // with the empty text.
        std::wstring read = L"before";
        EXPECT_TRUE(ReadRegistryText(HKEY_CURRENT_USER, kKey, c.name, read)) << c.name;
        EXPECT_EQ(read, c.text) << c.name;
    }
}

TEST(RegistryText, MissingOrOtherValuesLeaveTheTextAlone) {
    const testing_support::RegistrySandbox registry;
    const DWORD number = 7;
    Store(L"number", REG_DWORD, &number, sizeof(number));
    for (const wchar_t* name : {L"number", L"absent"}) {
        std::wstring read = L"before";
        EXPECT_FALSE(ReadRegistryText(HKEY_CURRENT_USER, kKey, name, read)) << name;
        EXPECT_EQ(read, L"before") << name;
    }
    std::wstring read = L"before";
    // A key that does not exist must fail the same way as a missing value under an existing key.
    EXPECT_FALSE(ReadRegistryText(HKEY_CURRENT_USER, L"Software\\SnipveraNoSuchKey", L"x", read));
    EXPECT_EQ(read, L"before");
}

}  // namespace

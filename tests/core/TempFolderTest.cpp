// The tests' private folders are removed whole, however deep, and nothing
// outside them goes with them.
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

using testing_support::TempFolder;

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

TEST(TempFolder, RemovesTreesDeeperThanMaxPathAndNothingElse) {
    // The working folder is a scratch folder with a file in it, so a removal
    // that strays there shows without harming anything.
    TempFolder scratch;
    ASSERT_TRUE(testing_support::WriteFileBytes(scratch.file(L"keep.txt"), "keep"));
    wchar_t previous[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, previous);
    ASSERT_TRUE(SetCurrentDirectoryW(scratch.path().c_str()));

    std::wstring removed;
    {
        TempFolder folder;
        removed = folder.path();
        std::wstring deep = L"\\\\?\\" + folder.path();
        for (const wchar_t letter : {L'a', L'b', L'c'}) {
            deep += L"\\" + std::wstring(120, letter);
            ASSERT_TRUE(CreateDirectoryW(deep.c_str(), nullptr));
        }
        ASSERT_TRUE(testing_support::WriteFileBytes(deep + L"\\file.bin", "deep"));
    }
    SetCurrentDirectoryW(previous);
    EXPECT_FALSE(Exists(removed));
    EXPECT_TRUE(Exists(scratch.file(L"keep.txt")));
}

}  // namespace

// node.dll against the contract: its export table, and the library's binding.
#include "EngineTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

namespace {

// The names in the module's export table.
std::vector<std::string> ExportNames(HMODULE module) {
    // ExportNames reads the image as it is mapped in memory: the module handle is its base
    // address, e_lfanew gives the offset of the NT headers, and every RVA in the export directory
    // is an offset from that same base.
    const auto* base = reinterpret_cast<const BYTE*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    std::vector<std::string> names;
    // A module with no export directory gives an empty list instead of reading a directory at the
    // base address.
    if (directory.Size == 0) return names;
    const auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + directory.VirtualAddress);
    // AddressOfNames points to NumberOfNames DWORD RVAs, each to a null-terminated name, so only
    // exports that have a name are listed.
    const auto* nameOffsets = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    for (DWORD i = 0; i < exports->NumberOfNames; ++i) {
        names.emplace_back(reinterpret_cast<const char*>(base + nameOffsets[i]));
    }
    return names;
}

// The functions a header names through their types, "(WKE_CALL* <name>Proc)".
std::vector<std::string> FunctionsNamedIn(const wchar_t* header) {
    // Collects capture group 1 of each match in the header's source text, so "(WKE_CALL*
    // wkeGoBackProc)" yields "wkeGoBack". A name that appears in two typedefs is kept twice, and
    // that would make the sorted comparison below fail.
    const std::string text = testing_support::ReadFileBytes(testing_support::SourcePath(header));
    // \w+ is greedy but gives back "Proc" so that the literal suffix can still match. \s* allows a
    // space after the asterisk.
    const std::regex type(R"(\(WKE_CALL\*\s*(wke\w+)Proc\))");
    std::vector<std::string> names;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), type); it != std::sregex_iterator(); ++it) {
        names.push_back((*it)[1]);
    }
    return names;
}

TEST(EngineContract, ExportsExactlyTheContractTheLogHookAndTheTestEntries) {
    // Initialising the binding loads node.dll into the process first, because GetModuleHandleW
    // only finds modules that are already loaded.
    ASSERT_TRUE(DuiLib::wkeInitializeEx());
    HMODULE engine = GetModuleHandleW(L"node.dll");
    ASSERT_NE(engine, nullptr);
    const std::vector<std::string> contract = FunctionsNamedIn(L"duilib\\WkeApi.h");
    // The contract's 25 functions and the log hook beside them.
    EXPECT_EQ(contract.size(), 26u);
    // The log hook has to be among the names the contract header declares, and so among the
    // expected exports.
    EXPECT_NE(std::find(contract.begin(), contract.end(), "wkeSetLogFile"), contract.end());
    const std::vector<std::string> testEntries = FunctionsNamedIn(L"webengine\\EngineTest.h");
    EXPECT_FALSE(testEntries.empty());
    // rfind with position 0 can only match at index 0, so this is a starts-with test that names
    // the offending entry.
    for (const std::string& name : testEntries) EXPECT_EQ(name.rfind("wkeTest", 0), 0u) << name;
    // Both lists are sorted, so the comparison ignores order but not count: any extra export,
    // missing export or duplicated name fails it.
    std::vector<std::string> expected = contract;
    expected.insert(expected.end(), testEntries.begin(), testEntries.end());
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> exported = ExportNames(engine);
    std::sort(exported.begin(), exported.end());
    EXPECT_EQ(exported, expected);
}

TEST(EngineContract, TheBindingBindsEveryFunction) {
    // A missing function would show a box and leave its pointer null.
    ASSERT_TRUE(DuiLib::wkeInitializeEx());
    // Each binding pointer is cast to const void* so that all of them fit in one array.
    const void* pointers[] = {
        reinterpret_cast<const void*>(DuiLib::wkeConfigure), reinterpret_cast<const void*>(DuiLib::wkeCreateWebWindow),
        reinterpret_cast<const void*>(DuiLib::wkeDestroyWebWindow), reinterpret_cast<const void*>(DuiLib::wkeMoveWindow),
        reinterpret_cast<const void*>(DuiLib::wkeShowWindow), reinterpret_cast<const void*>(DuiLib::wkeLoadURLW),
        reinterpret_cast<const void*>(DuiLib::wkePostURLW), reinterpret_cast<const void*>(DuiLib::wkeReload),
        reinterpret_cast<const void*>(DuiLib::wkeGoBack), reinterpret_cast<const void*>(DuiLib::wkeGoForward),
        reinterpret_cast<const void*>(DuiLib::wkeSetZoomFactor), reinterpret_cast<const void*>(DuiLib::wkeGetZoomFactor),
        reinterpret_cast<const void*>(DuiLib::wkeSetDebugConfig),
        reinterpret_cast<const void*>(DuiLib::wkeSetCookieJarPath), reinterpret_cast<const void*>(DuiLib::wkeGetStringW),
        reinterpret_cast<const void*>(DuiLib::wkeOnTitleChanged), reinterpret_cast<const void*>(DuiLib::wkeOnURLChanged),
        reinterpret_cast<const void*>(DuiLib::wkeOnAlertBox), reinterpret_cast<const void*>(DuiLib::wkeOnNavigation),
        reinterpret_cast<const void*>(DuiLib::wkeOnCreateView),
        reinterpret_cast<const void*>(DuiLib::wkeOnDocumentReady),
        reinterpret_cast<const void*>(DuiLib::wkeOnLoadingFinish), reinterpret_cast<const void*>(DuiLib::wkeOnJsCall),
        reinterpret_cast<const void*>(DuiLib::wkeOnDownload),
    };
    // The array has no names, so a failure reports the index in the array's order, for example
    // function 0 is wkeConfigure.
    for (size_t i = 0; i < std::size(pointers); ++i) EXPECT_NE(pointers[i], nullptr) << "function " << i;
}

TEST(EngineContract, ANullViewIsIgnoredAndAViewNeedsAParentWindow) {
    using namespace DuiLib;
    ASSERT_TRUE(wkeInitializeEx());
    // Both a null parent and a value that is not a window handle make creation return null.
    EXPECT_EQ(wkeCreateWebWindow(nullptr, 0, 0, 100, 100), nullptr);
    EXPECT_EQ(wkeCreateWebWindow(reinterpret_cast<HWND>(0x1234), 0, 0, 100, 100), nullptr);
    // Every call below passes a null view. It must return without touching anything, and the
    // queries must return neutral values: false, 0.0f or nullptr.
    wkeDestroyWebWindow(nullptr);
    wkeMoveWindow(nullptr, 0, 0, 10, 10);
    wkeShowWindow(nullptr, true);
    wkeLoadURLW(nullptr, L"about:blank");
    wkePostURLW(nullptr, L"about:blank", "a", 1);
    wkeReload(nullptr);
    EXPECT_FALSE(wkeGoBack(nullptr));
    EXPECT_FALSE(wkeGoForward(nullptr));
    wkeSetZoomFactor(nullptr, 2.0f);
    EXPECT_EQ(wkeGetZoomFactor(nullptr), 0.0f);
    wkeSetDebugConfig(nullptr, "minimumFontSize", "8");
    wkeSetCookieJarPath(nullptr, L"C:\\");
    EXPECT_EQ(wkeGetStringW(nullptr), nullptr);
    wkeOnTitleChanged(nullptr, nullptr, nullptr);
    wkeOnURLChanged(nullptr, nullptr, nullptr);
    wkeOnAlertBox(nullptr, nullptr, nullptr);
    wkeOnNavigation(nullptr, nullptr, nullptr);
    wkeOnCreateView(nullptr, nullptr, nullptr);
    wkeOnDocumentReady(nullptr, nullptr, nullptr);
    wkeOnLoadingFinish(nullptr, nullptr, nullptr);
    wkeOnJsCall(nullptr, nullptr, nullptr);
    wkeOnDownload(nullptr, nullptr, nullptr);
    using engine_test::Entry;
    // The test entries, reached by name through Entry, follow the same rule: with a null view the
    // raisers do nothing and the getters return null or 0.
    Entry<wkeTestRaiseScriptCallProc>("wkeTestRaiseScriptCall")(nullptr, L"m", L"c");
    Entry<wkeTestRaiseAlertProc>("wkeTestRaiseAlert")(nullptr, L"m");
    Entry<wkeTestRaiseNewWindowProc>("wkeTestRaiseNewWindow")(nullptr, L"about:blank");
    Entry<wkeTestRaiseDownloadProc>("wkeTestRaiseDownload")(nullptr, L"about:blank");
    EXPECT_EQ(Entry<wkeTestGetTitleProc>("wkeTestGetTitle")(nullptr), nullptr);
    EXPECT_EQ(Entry<wkeTestGetLineCountProc>("wkeTestGetLineCount")(nullptr), 0);
    EXPECT_EQ(Entry<wkeTestGetLineProc>("wkeTestGetLine")(nullptr, 0), nullptr);
    EXPECT_EQ(Entry<wkeTestGetStatusProc>("wkeTestGetStatus")(nullptr), 0);
    EXPECT_EQ(Entry<wkeTestGetTextHeightProc>("wkeTestGetTextHeight")(nullptr), 0);
    EXPECT_EQ(Entry<wkeTestGetScriptAnswerProc>("wkeTestGetScriptAnswer")(nullptr), nullptr);
}

}  // namespace

/*
 * Builds language files for tests in the layout the program reads, and points the program's
 * globals at them. WriteCompoundFile stores each name and bytes pair as one stream of a new
 * structured-storage file. TestLanguage groups its entries by section, turns each section into a
 * double-zero-ended UTF-16 list, scrambles it with ScrambleLangWords and writes language\en.dat
 * under its own TempFolder. It then swaps AppFolder and LanguageCode until it is destroyed.
 * ExpectShownLanguageTexts runs one TestLanguage per case.
 */
#include "LanguageFiles.h"

#include "core/AppContext.h"
#include "core/Handles.h"
#include "core/LangFile.h"

#include <objbase.h>

#include <gtest/gtest.h>

#include <map>

namespace testing_support {

bool WriteCompoundFile(const std::wstring& path, const CompoundStreams& streams) {
    core::ComPtr<IStorage> storage;
    // STGM_CREATE replaces any file already at path.
    if (FAILED(StgCreateDocfile(path.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0,
                                storage.put())))
        return false;
    for (const auto& [name, bytes] : streams) {
        core::ComPtr<IStream> stream;
        ULONG written = 0;
        // A short write fails the call too, not only a failed HRESULT.
        if (FAILED(storage->CreateStream(name.c_str(), STGM_CREATE | STGM_WRITE | STGM_SHARE_EXCLUSIVE, 0, 0,
                                         stream.put())) ||
            FAILED(stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written)) ||
            written != bytes.size())
            return false;
    }
    return true;
}

TestLanguage::TestLanguage(std::initializer_list<LangEntry> entries)
    : savedAppFolder_(AppFolder), savedLanguageCode_(LanguageCode) {
    std::map<std::wstring, std::wstring> sections;  // name -> entries, each ended by a zero unit
    // std::map merges entries of one section and orders sections by name. For example, entries
    // (S,a,1) and (S,b,2) give the text "a=1\0b=2\0".
    for (const LangEntry& entry : entries) sections[entry.section] += entry.key + L"=" + entry.value + L'\0';
    CompoundStreams streams;
    for (const auto& [name, text] : sections) {
        // The extra zero ends the list, so "a=1\0b=2\0" becomes "a=1\0b=2\0\0".
        const std::wstring list = text + L'\0';
        // Copies the UTF-16 units as raw bytes, two per unit, in the platform's little-endian
        // order.
        std::string bytes(reinterpret_cast<const char*>(list.data()), list.size() * sizeof(wchar_t));
        (void)ScrambleLangWords(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size());
        streams.emplace_back(name, std::move(bytes));
    }
    const std::wstring language = folder_.file(L"language");
    // ok_ is false if the language folder could not be created or the file could not be written.
    // The globals below are swapped either way.
    ok_ = CreateDirectoryW(language.c_str(), nullptr) && WriteCompoundFile(language + L"\\en.dat", streams);
    // lstrcpynW truncates to MAX_PATH units, terminator included.
    lstrcpynW(AppFolder, folder_.path().c_str(), MAX_PATH);
    // 1033 is the LCID of English (United States), the language of en.dat.
    LanguageCode = 1033;
}

TestLanguage::~TestLanguage() {
    // Restores what the constructor saved, so later tests see the program's own folder and
    // language.
    lstrcpynW(AppFolder, savedAppFolder_.c_str(), MAX_PATH);
    LanguageCode = savedLanguageCode_;
}

void ExpectShownLanguageTexts(const wchar_t* section, const wchar_t* key, std::initializer_list<LangTextCase> cases,
                              const std::function<std::wstring()>& show) {
    for (const LangTextCase& c : cases) {
        // Labels each failure with the case text. Each case gets its own TestLanguage, destroyed
        // before the next one, so the globals are restored between cases.
        SCOPED_TRACE(ToUtf8(c.text));
        const TestLanguage language({{section, key, c.text}});
        // ASSERT_TRUE returns from this helper only, which skips the remaining cases.
        ASSERT_TRUE(language.ok());
        EXPECT_EQ(show(), c.shown);
    }
}

}  // namespace testing_support

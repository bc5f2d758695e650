// Language files of a test's own, written as the program's are: a compound
// file made by the system's structured storage, one stream per section, each
// holding its "key=value" entries as scrambled UTF-16LE text.
#pragma once

#include "TestSupport.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

using CompoundStreams = std::vector<std::pair<std::wstring, std::string>>;

// Writes `streams` (name, bytes) into the root storage of a new compound
// file at `path`; false when the system refused.
[[nodiscard]] bool WriteCompoundFile(const std::wstring& path, const CompoundStreams& streams);

struct LangEntry {
    std::wstring section;
    std::wstring key;
    std::wstring value;
};

// While it lives, the program's texts come from a language file that holds
// these entries only: AppFolder names a folder of its own whose
// "language\en.dat" holds them, and LanguageCode picks that file.
class TestLanguage {
public:
    TestLanguage(std::initializer_list<LangEntry> entries);
    ~TestLanguage();
    TestLanguage(const TestLanguage&) = delete;
    TestLanguage& operator=(const TestLanguage&) = delete;
    [[nodiscard]] bool ok() const { return ok_; }

private:
    TempFolder folder_;
    std::wstring savedAppFolder_;
    int32_t savedLanguageCode_;
    bool ok_ = false;
};

// A text of the language file and what the program shows of it.
struct LangTextCase {
    const wchar_t* text;
    const wchar_t* shown;
};

// For each case, with a TestLanguage whose entry (section, key) holds the
// case's text: `show` makes the program show it, and gives what it showed.
void ExpectShownLanguageTexts(const wchar_t* section, const wchar_t* key, std::initializer_list<LangTextCase> cases,
                              const std::function<std::wstring()>& show);

}  // namespace testing_support

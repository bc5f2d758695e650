// Language files: the compound-file check alone, and the damaged file
// written to the worker's scratch folder and looked up as the program reads
// language\<xx>.dat (the check, then structured storage).
#include "fuzz/Fields.h"
#include "fuzz/Seeds.h"
#include "fuzz/Target.h"

#include "core/config/CompoundFileCheck.h"
#include "core/config/LangFile.h"

#include <array>

namespace fuzz {
namespace {

std::vector<Seed> LanguageSeeds() {
    return SeedsFromFiles(FilesIn(BuildPath(L"bin/language"), L"*.dat"), CompoundFileFields);
}

bool PrepareScratch() { return !ScratchFolder().empty(); }

struct Lookup {
    const wchar_t* section;
    const wchar_t* key;
    int size;
};

void RunLangFile(std::string_view input) {
    const std::wstring path = ScratchFolder() + L"\\lang.dat";
    Check(WriteFileBytes(path, input), "the language file could not be written");
    constexpr std::array<Lookup, 5> lookups = {{
        {L"UI", L"ProductName", 260},
        {L"Message", L"Title", 260},
        {L"UI", L"ApiKey", 16},
        {L"UI", L"Absent", 2},
        {L"Absent", L"Title", 1},
    }};
    for (const Lookup& lookup : lookups) {
        std::array<wchar_t, 261> out;
        out.fill(L'#');
        ReadLangFileString(lookup.section, lookup.key, L"default", out.data(), lookup.size, path.c_str());
        // The last character of the buffer is never written, and nothing after it.
        Check(out[size_t(lookup.size) - 1] == L'#' && out[size_t(lookup.size)] == L'#',
              "the lookup wrote past the characters it may fill");
    }
}

void RunCompoundCheck(std::string_view input) { (void)IsSoundCompoundFile(input.data(), input.size()); }

}  // namespace

const Target kCompoundCheckTarget{
    "langfile-check",
    "the compound-file check of language files: IsSoundCompoundFile",
    2000000,
    LanguageSeeds,
    nullptr,
    RunCompoundCheck,
};

const Target kLangFileTarget{
    "langfile",
    "the language-file reader: ReadLangFileString on a damaged language file (the check, then structured storage)",
    40000,
    LanguageSeeds,
    PrepareScratch,
    RunLangFile,
};

}  // namespace fuzz

// The update documents: the version document's tagged values, the patch
// version document, the version texts compared from them, and the release
// list of the update dialog, each as the update host serves them, damaged.
#include "fuzz/Fields.h"
#include "fuzz/Seeds.h"
#include "fuzz/Target.h"

#include "app/online/UpdateDlg.h"
#include "core/TextConvert.h"
#include "core/Utilities.h"
#include "services/Update.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace fuzz {
namespace {

std::vector<Seed> UpdateSeeds() {
    std::vector<Seed> seeds = SeedsFromFiles(FilesIn(SourcePath(L"fuzz/seeds/update"), L"*.htm"), TextNumberFields);
    for (Seed& seed : SeedsFromFiles(FilesIn(SourcePath(L"fuzz/seeds/update"), L"*.txt"), TextNumberFields))
        seeds.push_back(std::move(seed));
    return seeds;
}

std::vector<Seed> ReleaseListSeeds() {
    return SeedsFromFiles(FilesIn(SourcePath(L"fuzz/seeds/update"), L"version*.htm"), TextNumberFields);
}

// A tagged value is the text between "<#" and the first "#>" after it, the
// "<#" one character past the first occurrence of the key.
void CheckTaggedValue(const std::wstring& text, const std::wstring& key) {
    const std::wstring value = ReadTaggedValue(text, key);
    if (key.empty()) Check(value.empty(), "an empty key gave a value");
    if (value.empty()) return;
    const size_t open = text.find(key) + key.size() + 1;
    Check(text.compare(open, 2, L"<#") == 0 && text.compare(open + 2, value.size(), value) == 0 &&
              text.compare(open + 2 + value.size(), 2, L"#>") == 0,
          "a tagged value is not the text between its marks");
    Check(value.find(L"#>") == std::wstring::npos, "a tagged value runs past its closing mark");
}

// "version=" and the rest, once line feeds and tabs are gone.
void CheckVersionDocument(const std::wstring& text) {
    const std::wstring version = ReadVersionDocument(text);
    if (version.empty()) return;
    std::wstring stripped;
    for (const wchar_t c : text) {
        if (c != L'\n' && c != L'\t') stripped += c;
    }
    Check(stripped == L"version=" + version, "a patch version is not what follows \"version=\"");
}

// An order of versions: -1, 0 or 1, the reverse of the swapped comparison,
// every version equal to itself, and no cycle among three.
void CheckVersionOrder(const std::vector<std::wstring>& versions) {
    for (const std::wstring& a : versions) {
        Check(CompareVersions(a, a) == 0, "a version differs from itself");
        for (const std::wstring& b : versions) {
            const int ab = CompareVersions(a, b);
            Check(ab >= -1 && ab <= 1, "a comparison gave neither -1, 0 nor 1");
            Check(CompareVersions(b, a) == -ab, "swapping two versions did not reverse their order");
            for (const std::wstring& c : versions) {
                if (ab <= 0 && CompareVersions(b, c) <= 0)
                    Check(CompareVersions(a, c) <= 0, "three versions compare in a cycle");
            }
        }
    }
}

void RunUpdateDocuments(std::string_view input) {
    const std::string bytes(input);
    // The version document comes as UTF-8, the patch version document in the
    // ANSI code page.
    const std::wstring text = StringToWide(bytes, CP_UTF8);
    for (const wchar_t* key : {L"version", L"ReleaseNotes_en", L""}) CheckTaggedValue(text, key);
    // A key of the input's own first line: the release notes' key comes
    // from the language file.
    CheckTaggedValue(text, text.substr(0, text.find(L'\n')));
    CheckVersionDocument(text);
    CheckVersionDocument(StringToWide(bytes, CP_ACP));

    // The versions the documents name, one of the program's, and the first
    // lines of the input.
    std::vector<std::wstring> versions = {ReadTaggedValue(text, L"version"),
                                          ReadVersionDocument(StringToWide(bytes, CP_ACP)), L"1.2.0.0"};
    for (size_t at = 0; at <= text.size() && versions.size() < 8;) {
        const size_t end = std::min(text.find(L'\n', at), text.size());
        versions.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    CheckVersionOrder(versions);
}

void RunReleaseList(std::string_view input) {
    const std::wstring list = StringToWide(std::string(input), CP_UTF8);
    const std::wstring notes = BuildReleaseNotes(list);
    if (list.empty() || list.front() != L'[') Check(notes.empty(), "a list that is no array gave release notes");
}

}  // namespace

const Target kUpdateDocumentsTarget{
    "update-docs",
    "the update host's documents: ReadTaggedValue, ReadVersionDocument, CompareVersions",
    400000,
    UpdateSeeds,
    nullptr,
    RunUpdateDocuments,
};

const Target kReleaseListTarget{
    "release-list",
    "the release list of the update dialog: BuildReleaseNotes",
    1000000,
    ReleaseListSeeds,
    nullptr,
    RunReleaseList,
};

}  // namespace fuzz

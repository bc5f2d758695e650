// The text helpers: the UTF-8 test, reply bytes to wide text, and the
// conversions between UTF-8, ANSI and the double-byte code pages.
#include "fuzz/Seeds.h"
#include "fuzz/Target.h"

#include "core/base/AnsiUtf8.h"
#include "core/base/TextConvert.h"

#include <array>
#include <cstring>

namespace fuzz {
namespace {

// The language sources (UTF-8 in many scripts), the same texts in the
// double-byte code pages of their languages, and one with a byte-order mark.
std::vector<Seed> TextSeeds() {
    std::vector<Seed> seeds = SeedsFromFiles(FilesIn(SourcePath(L"language"), L"*.txt"), nullptr);
    struct Legacy {
        const wchar_t* file;
        UINT codePage;
    };
    // Each language file is decoded as UTF-8 and re-encoded in the listed code page; a conversion
    // that yields nothing adds no seed.
    for (const Legacy& legacy : {Legacy{L"cn.txt", 936}, Legacy{L"tr.txt", 950}, Legacy{L"jp.txt", 932},
                                 Legacy{L"ko.txt", 949}, Legacy{L"de.txt", 1252}}) {
        const std::string utf8 = ReadFileBytes(SourcePath(std::wstring(L"language/") + legacy.file));
        std::string converted = WideToString(StringToWide(utf8, CP_UTF8), legacy.codePage);
        if (!converted.empty()) seeds.push_back(MakeSeed(std::move(converted), nullptr));
    }
    const std::string english = ReadFileBytes(SourcePath(L"language/en.txt"));
    // Only the first 200 bytes of the English file follow the byte-order mark, so this seed is at
    // most 203 bytes.
    seeds.push_back(MakeSeed("\xEF\xBB\xBF" + english.substr(0, 200), nullptr));
    return seeds;
}

void RunText(std::string_view input) {
    // Copied into a std::string so that c_str() gives Utf8TextToCString the terminated buffer a
    // string_view cannot promise.
    const std::string bytes(input);
    const bool utf8 = IsTextUTF8(bytes.data(), bytes.size());
    const std::wstring reply = BytesToCString(bytes.data(), bytes.size());
    if (utf8) {
        std::wstring expected = StringToWide(bytes, CP_UTF8);
        // The expected text drops a leading U+FEFF to match BytesToCString: EF BB BF 41 must give
        // L"A".
        if (!expected.empty() && expected.front() == 0xFEFF) expected.erase(0, 1);
        Check(reply == expected, "UTF-8 reply bytes did not become their own text");
    }
    (void)Utf8TextToCString(bytes.c_str());
    // CP_ACP depends on the system; only UTF-8 on well-formed input must survive the round trip,
    // since the other pages may lose bytes.
    for (const UINT codePage : std::array<UINT, 7>{CP_UTF8, CP_ACP, 936, 950, 932, 949, 1252}) {
        const std::wstring wide = StringToWide(bytes, codePage);
        const std::string back = WideToString(wide, codePage);
        if (codePage == CP_UTF8 && utf8) Check(back == bytes, "well-formed UTF-8 did not survive UTF-16 and back");
        // strcmp stops at the first NUL, so when the input holds zero bytes the two texts are
        // compared only up to it.
        if (const std::unique_ptr<char[]> buffer = WideToUtf8Buffer(wide)) {
            const std::string asUtf8 = WideToString(wide, CP_UTF8);
            Check(std::strcmp(buffer.get(), asUtf8.c_str()) == 0, "the UTF-8 buffer differs from the UTF-8 text");
        }
    }
    (void)AnsiToUtf8(bytes);
    (void)Utf8ToAnsi(bytes);
}

}  // namespace

// A full run is 400000 inputs; prepare is null, so workers start without setup.
const Target kTextTarget{
    "text",
    "IsTextUTF8, BytesToCString, Utf8TextToCString, StringToWide/WideToString/WideToUtf8Buffer in seven code pages, AnsiToUtf8, Utf8ToAnsi",
    400000,
    TextSeeds,
    nullptr,
    RunText,
};

}  // namespace fuzz

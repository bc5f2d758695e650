/*
 * Tests the language-file reader. Files are compound files with one stream for each section. A
 * stream holds UTF-16LE key=value entries, each ended by a zero unit, with the first unit of each
 * 4-byte word XORed with 0x24 while the word ends before a bound. Stored and List build such
 * streams for WriteCompound, and Read wraps ReadLangFileString with a 300-unit buffer and a
 * fallback. Later tests set the shared AppFolder and LanguageCode to drive GetLanguageFilePath and
 * GetLangString.
 */
#include "core/AppContext.h"
#include "core/LangFile.h"
#include "core/Log.h"

#include "CompoundFiles.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace {

using compound_test::WriteCompound;
using testing_support::TempFolder;

// Bytes of UTF-16LE text with the first unit of every word below `limit`
// XORed as the files store it (words ending at or after `limit` stay plain).
std::string Stored(const std::wstring& text, size_t limit) {
    std::string bytes(reinterpret_cast<const char*>(text.data()), text.size() * 2);
    // Word k covers bytes 4k to 4k+3 and is XORed only when it ends before limit. For limit 6,
    // word 0 (ending at 4) is XORed and word 1 (ending at 8) is not. The size check stops the loop
    // at the end of the text when limit is larger.
    for (size_t k = 0; 4 * k + 4 < limit && 4 * k + 1 < bytes.size(); ++k) {
        bytes[4 * k] = static_cast<char>(bytes[4 * k] ^ 0x24);
        bytes[4 * k + 1] = static_cast<char>(bytes[4 * k + 1] ^ 0x24);
    }
    return bytes;
}

// With the bound at the text's own byte length, a last word that ends exactly at the end stays
// plain.
std::string Stored(const std::wstring& text) { return Stored(text, text.size() * 2); }

// Entries as a section holds them: each ended by a zero unit, then an empty
// entry.
std::wstring List(std::initializer_list<std::wstring> entries) {
    // For example, List({L"A=1"}) gives "A=1" followed by two zero units.
    std::wstring text;
    for (const auto& entry : entries) text += entry + L'\0';
    return text + L'\0';
}

struct Lookup {
    bool found;
    std::wstring value;
};

Lookup Read(const std::wstring& path, const wchar_t* section, const wchar_t* key, const wchar_t* fallback = L"-") {
    // The buffer is zero-filled so it reads as a string even when nothing is written.
    std::vector<wchar_t> out(300, L'\0');
    const bool found = ReadLangFileString(section, key, fallback, out.data(), static_cast<int>(out.size()),
                                          path.c_str());
    return {found, out.data()};
}

TEST(LangFile, ScrambleBounds) {
    struct Case {
        size_t length;
        int words;
    };
    // A word counts only when the data goes on past it: 4 bytes give none, 8 bytes give 1, 9 bytes
    // give 2, the same rule Stored follows.
    const Case cases[] = {{0, 0}, {4, 0}, {5, 1}, {6, 1}, {8, 1}, {9, 2}, {12, 2}, {13, 3}};
    for (const auto& c : cases) {
        std::string data(c.length, 'a');
        EXPECT_EQ(ScrambleLangWords(reinterpret_cast<unsigned char*>(data.data()), data.size()), c.words) << c.length;
        for (size_t i = 0; i < c.length; ++i) {
            // Bytes 0 and 1 of each counted word flip; every other byte must stay 'a'.
            const bool changed = i % 4 < 2 && i / 4 < static_cast<size_t>(c.words);
            EXPECT_EQ(data[i], changed ? static_cast<char>('a' ^ 0x24) : 'a') << c.length << " byte " << i;
        }
    }
}

TEST(LangFile, EntriesKeysAndDefaults) {
    TempFolder folder;
    const std::wstring path = folder.file(L"en.dat");
    // Blank holds a single zero unit, which is a list with no entries.
    WriteCompound(path, {{L"UI", Stored(List({L"A=1", L"B=x=y", L"Flag", L"Empty="}))},
                         {L"Message", Stored(List({L"Title=Hi"}))},
                         {L"Blank", std::string(2, '\0')}});
    struct Case {
        const wchar_t* section;
        const wchar_t* key;
        bool found;
        const wchar_t* value;
    };
    const Case cases[] = {
        {L"UI", L"A", true, L"1"},
        {L"UI", L"B", true, L"x=y"},       // the value runs to the entry's end
        {L"UI", L"b", false, L"-"},        // keys are case-sensitive
        {L"UI", L"C", false, L"-"},
        {L"UI", L"Flag", false, L"-"},     // an entry without "=" is skipped
        {L"UI", L"Empty", true, L""},
        {L"UI", L"Title", false, L"-"},    // sections do not mix
        {L"Message", L"Title", true, L"Hi"},
        {L"Blank", L"A", false, L"-"},     // an empty list
        {L"Missing", L"A", false, L"-"},
    };
    for (const auto& c : cases) {
        const Lookup got = Read(path, c.section, c.key);
        EXPECT_EQ(got.found, c.found) << c.section << L"/" << c.key;
        EXPECT_EQ(got.value, c.value) << c.section << L"/" << c.key;
    }
    // A missing file gives the fallback, and a null fallback gives an empty string.
    EXPECT_FALSE(Read(folder.file(L"missing.dat"), L"UI", L"A").found);
    EXPECT_EQ(Read(folder.file(L"missing.dat"), L"UI", L"A", nullptr).value, L"");
}

TEST(LangFile, NotACompoundFileGivesTheDefault) {
    TempFolder folder;
    const std::wstring path = folder.file(L"en.dat");
    ASSERT_TRUE(testing_support::WriteFileBytes(path, Stored(List({L"A=1"}))));
    const Lookup got = Read(path, L"UI", L"A");
    EXPECT_FALSE(got.found);
    EXPECT_EQ(got.value, L"-");
}

// Damaged files that the system's structured storage must never see: it
// went round a sibling loop for ever, and it sized its table of extension
// sectors from the header's count, so a count of 2^31 wrapped the size and
// it wrote past the table, ending the process without a word.
TEST(LangFile, DamagedFileCountsAsMissingWithOneLogLine) {
    TempFolder folder;
    const std::wstring sound = folder.file(L"sound.dat");
    WriteCompound(sound, {{L"UI", Stored(List({L"A=1"}))}, {L"Message", Stored(List({L"Title=Hi"}))}});
    ASSERT_EQ(Read(sound, L"UI", L"A").value, L"1");
    std::string loop = testing_support::ReadFileBytes(sound);
    const compound_test::Layout layout(loop);
    // The child of entry 0 is the top of the entry tree. Pointing that entry's left and right at
    // itself makes a sibling loop.
    const uint32_t top = compound_test::Get32(loop, layout.Entry(0) + layout.kChild);
    ASSERT_LT(top, 4u);
    compound_test::Put32(loop, layout.Entry(top) + layout.kLeft, top);
    compound_test::Put32(loop, layout.Entry(top) + layout.kRight, top);
    // The build's en.dat with only the extension count and start changed.
    const std::string extensionCount =
        testing_support::ReadFileBytes(testing_support::SourcePath(L"tests\\core\\fixtures\\langfile-difat-count.dat"));
    ASSERT_EQ(compound_test::Get32(extensionCount, 0x48), 0x80000000u);

    const struct {
        const char* what;
        const std::string& bytes;
    } cases[] = {{"sibling loop", loop}, {"extension count", extensionCount}};
    // Every section must give the fallback, even sections the file holds. Across all three lookups
    // exactly one log line, naming the damage, is written.
    for (const auto& c : cases) {
        const std::wstring path = folder.file(testing_support::FromUtf8(c.what) + L".dat");
        ASSERT_TRUE(testing_support::WriteFileBytes(path, c.bytes)) << c.what;
        const std::wstring log = folder.file(testing_support::FromUtf8(c.what) + L".log");
        SetLogFilePath(log.c_str());
        for (const wchar_t* section : {L"UI", L"Message", L"Missing"}) {
            const Lookup got = Read(path, section, L"A");
            EXPECT_FALSE(got.found) << c.what;
            EXPECT_EQ(got.value, L"-") << c.what;
        }
        // Logging moves off this case's file before it is read and counted.
        SetLogFilePath(L"c:\\ftlog.log");
        const std::string written = testing_support::ReadFileBytes(log);
        EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 1) << c.what << ": " << written;
        EXPECT_NE(written.find("language file damaged"), std::string::npos) << c.what << ": " << written;
    }
}

TEST(LangFile, ShortStreamsUnscrambleOnlyWordsBeforeTheEnd) {
    TempFolder folder;
    const std::wstring path = folder.file(L"short.dat");
    // 6 bytes "A=B": only unit 0 is stored XORed; 8 bytes "A=BC": the second
    // word ends at the end of the data and stays as stored.
    WriteCompound(path, {{L"Six", Stored(L"A=B", 6)}, {L"Eight", Stored(L"A=BC", 8)}, {L"Four", Stored(L"A=", 4)}});
    EXPECT_EQ(Read(path, L"Six", L"A").value, L"B");
    EXPECT_EQ(Read(path, L"Eight", L"A").value, L"BC");
    const Lookup four = Read(path, L"Four", L"A");  // nothing unscrambled at 4 bytes
    EXPECT_TRUE(four.found);
    EXPECT_EQ(four.value, L"");
}

TEST(LangFile, StreamsAtTheLimitAreCutKeepingTheClosingZero) {
    TempFolder folder;
    const std::wstring path = folder.file(L"big.dat");
    const size_t limitUnits = kLangStreamLimit / 2;
    std::wstring text;
    while (text.size() < limitUnits - 200) text += L"Filler=" + std::wstring(90, L'f') + L'\0';
    const size_t lastValueStart = text.size() + 5;
    text += L"Last=" + std::wstring(400, L'v') + L'\0';  // runs past the limit
    text += List({L"Beyond=1"});
    ASSERT_GT(text.size() * 2, kLangStreamLimit);
    // The stream is scrambled only in words that end below the limit.
    WriteCompound(path, {{L"UI", Stored(text, kLangStreamLimit)}});

    // The buffer is larger than the cut value, so it is the limit, not the buffer, that shortens
    // it.
    std::vector<wchar_t> out(limitUnits + 2, L'#');
    out.back() = L'\0';
    EXPECT_TRUE(ReadLangFileString(L"UI", L"Last", L"", out.data(), static_cast<int>(out.size()), path.c_str()));
    // Expected: exactly the units from the value's start up to the limit, limitUnits -
    // lastValueStart of them.
    EXPECT_EQ(std::wstring(out.data()), std::wstring(limitUnits - lastValueStart, L'v'));
    // Beyond lies entirely past the limit and is not found, while the earlier Filler entries still
    // are.
    EXPECT_FALSE(Read(path, L"UI", L"Beyond").found);
    EXPECT_TRUE(Read(path, L"UI", L"Filler").found);
}

TEST(LangFile, OutputBufferBounds) {
    TempFolder folder;
    const std::wstring path = folder.file(L"en.dat");
    WriteCompound(path, {{L"UI", Stored(List({L"Long=abcdefgh", L"Short=ab"}))}});
    // With a size of 6, at most five units are written: the long value is cut to abcde, the short
    // one is padded with zeros, and the fallback is cut the same way a value is.
    wchar_t out[6];
    std::fill(std::begin(out), std::end(out), L'#');
    EXPECT_TRUE(ReadLangFileString(L"UI", L"Long", L"", out, 6, path.c_str()));
    EXPECT_EQ(std::wstring(out, 5), L"abcde");
    EXPECT_EQ(out[5], L'#');  // the last character is the caller's
    std::fill(std::begin(out), std::end(out), L'#');
    EXPECT_TRUE(ReadLangFileString(L"UI", L"Short", L"", out, 6, path.c_str()));
    EXPECT_EQ(std::wstring(out, 5), std::wstring(L"ab\0\0\0", 5));  // zero-filled
    EXPECT_EQ(out[5], L'#');
    std::fill(std::begin(out), std::end(out), L'#');
    EXPECT_FALSE(ReadLangFileString(L"UI", L"None", L"default", out, 6, path.c_str()));
    EXPECT_EQ(std::wstring(out, 5), L"defau");
    EXPECT_EQ(out[5], L'#');
}

TEST(LangFile, FileChosenByLanguageCode) {
    lstrcpynW(AppFolder, L"C:\\Program Files\\Snipvera", MAX_PATH);
    // The file name is picked from LanguageCode alone, and codes not in the table, such as 0, 1033
    // and 437 here, fall back to en.
    const std::pair<int32_t, const wchar_t*> cases[] = {
        {936, L"cn"}, {950, L"tr"},  {932, L"jp"},  {1361, L"ko"}, {864, L"ar"}, {863, L"fr"}, {860, L"pt"},
        {866, L"ru"}, {1057, L"id"}, {1141, L"de"}, {1145, L"es"}, {0, L"en"},   {1033, L"en"}, {437, L"en"},
    };
    for (const auto& [code, name] : cases) {
        LanguageCode = code;
        EXPECT_EQ(GetLanguageFilePath(), std::wstring(L"C:\\Program Files\\Snipvera\\language\\") + name + L".dat");
    }
}

TEST(LangFile, LookupsThroughTheCurrentLanguageFile) {
    TempFolder folder;
    // Pointing AppFolder at the temp folder makes GetLangString read language\jp.dat there,
    // because LanguageCode is 932.
    lstrcpynW(AppFolder, folder.path().c_str(), MAX_PATH);
    LanguageCode = 932;
    ASSERT_TRUE(CreateDirectoryW(folder.file(L"language").c_str(), nullptr));
    WriteCompound(folder.file(L"language\\jp.dat"), {{L"UI", Stored(List({L"Long=" + std::wstring(300, L'x'), L"Name=jp"}))},
                                                   {L"Message", Stored(List({L"Name=message"}))}});
    // The 300-unit value comes back as 259 units, so GetLangString returns at most that many.
    EXPECT_EQ(GetLangString(L"Long", L"UI"), std::wstring(259, L'x'));
    EXPECT_EQ(GetLangString(L"Name", L"UI"), L"jp");
    EXPECT_EQ(GetLangString(L"Nothing", L"UI"), L"");
    EXPECT_EQ(GetLangStringB64("TmFtZQ=="), L"jp");  // "Name"
    EXPECT_EQ(GetLangStringB64InSection("TmFtZQ==", L"Message"), L"message");
    // With no cn.dat in the folder, every lookup gives an empty string.
    LanguageCode = 936;  // no cn.dat
    EXPECT_EQ(GetLangString(L"Name", L"UI"), L"");
}

}  // namespace

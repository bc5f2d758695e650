/*
 * Tests IsSoundCompoundFile, which accepts a compound file only when its header, sector tables,
 * directory tree and stream chains agree with each other and with the file length. A good file is
 * built with compound_test::WriteCompound, and Layout finds its directory entries and table slots
 * so that single fields can be changed with Put32. Each damage case corrupts a fresh copy of the
 * good bytes in one place and expects the byte-buffer overload to reject it, while the path
 * overload is checked on good files and on paths that cannot be read.
 */
#include "core/CompoundFileCheck.h"

#include "CompoundFiles.h"
#include "TestSupport.h"

#include <shlwapi.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using compound_test::Get32;
using compound_test::Layout;
using compound_test::Put32;
using testing_support::TempFolder;

constexpr uint32_t kFree = 0xFFFFFFFF;
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;

// Root, two streams in the mini stream and one of whole sectors: four
// entries, one directory sector.
std::string SoundFile(const std::wstring& path) {
    compound_test::WriteCompound(path, {{L"UI", std::string(300, 'u')},
                                        {L"Message", std::string(100, 'm')},
                                        {L"Big", std::string(5000, 'b')}});
    // The file is written and then read back, so callers can check both overloads against the same
    // file.
    return testing_support::ReadFileBytes(path);
}

TEST(CompoundFileCheck, SoundFilesPass) {
    TempFolder folder;
    const std::wstring path = folder.file(L"sound.dat");
    const std::string bytes = SoundFile(path);
    EXPECT_TRUE(IsSoundCompoundFile(bytes.data(), bytes.size()));
    EXPECT_TRUE(IsSoundCompoundFile(path.c_str()));
    // Our own writer's files, as the build puts them beside the executables.
    wchar_t shipped[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, shipped, MAX_PATH);
    PathRemoveFileSpecW(shipped);
    // The shipped language file must lie beside the test executable in a language folder for this
    // check to pass.
    EXPECT_TRUE(IsSoundCompoundFile((std::wstring(shipped) + L"\\language\\en.dat").c_str()));
    // Over 109 sectors of sector table: the header's list is full and the
    // rest goes into the extension chain.
    const std::wstring large = folder.file(L"large.dat");
    // 8 MB of data needs more table sectors than the 109 slots of the header's list.
    compound_test::WriteCompound(large, {{L"UI", std::string(8 << 20, 'u')}});
    const std::string largeBytes = testing_support::ReadFileBytes(large);
    // Header field 0x2C holds the table sector count and 0x48 the extension sector count, the same
    // fields the damage cases change below.
    ASSERT_GT(Get32(largeBytes, 0x2C), 109u);
    EXPECT_GT(Get32(largeBytes, 0x48), 0u);
    EXPECT_TRUE(IsSoundCompoundFile(largeBytes.data(), largeBytes.size()));
}

TEST(CompoundFileCheck, DamageFailsTheCheck) {
    TempFolder folder;
    const std::string sound = SoundFile(folder.file(L"sound.dat"));
    const Layout at(sound);
    const uint32_t top = Get32(sound, at.Entry(0) + Layout::kChild);
    const uint32_t ui = at.Find(L"UI");
    const uint32_t message = at.Find(L"Message");
    const uint32_t big = at.Find(L"Big");
    // Four entries means indices 0 to 3; each lookup must succeed, or the damage below would land
    // on the wrong bytes.
    ASSERT_LT(top, 4u);
    ASSERT_LT(ui, 4u);
    ASSERT_LT(message, 4u);
    ASSERT_LT(big, 4u);
    ASSERT_EQ(Get32(sound, at.Entry(ui) + Layout::kSize), 300u);  // the map fits the file
    ASSERT_EQ(Get32(sound, at.Entry(big) + Layout::kSize), 5000u);
    // other lies below top, so pointing it back at top makes a cycle in the tree.
    const uint32_t other = top == ui ? message : ui;  // an entry below the top one
    // Header fields used by the cases: 0x30 is the first directory sector, 0x4C the first slot of
    // the header's table list, and 0x40 the mini table sector count.
    const uint32_t directory = Get32(sound, 0x30);
    const uint32_t miniStream = Get32(sound, at.Entry(0) + Layout::kStart);
    const uint32_t uiStart = Get32(sound, at.Entry(ui) + Layout::kStart);
    const uint32_t bigStart = Get32(sound, at.Entry(big) + Layout::kStart);
    const uint32_t table = Get32(sound, 0x4C);
    const uint32_t miniTableSectors = Get32(sound, 0x40);

    using Damage = std::function<void(std::string&)>;
    // Builds a Damage that writes one 32-bit value at a fixed offset; offset and value are
    // captured by value, so the closure stays valid after put returns.
    const auto put = [](size_t offset, uint32_t value) -> Damage {
        return [=](std::string& b) { Put32(b, offset, value); };
    };
    struct Case {
        const char* what;
        Damage damage;
    };
    const Case cases[] = {
        {"signature", [](std::string& b) { b[0] = 'X'; }},
        {"byte order", [](std::string& b) { b[0x1C] = 0; }},
        {"sector size of 1024", [](std::string& b) { b[0x1E] = 10; }},
        {"4096-byte sectors in version 3", [](std::string& b) { b[0x1E] = 12; }},
        {"mini sector size", [](std::string& b) { b[0x20] = 7; }},
        {"mini stream cutoff", put(0x38, 512)},
        {"header only", [](std::string& b) { b.resize(511); }},
        {"cut in half", [](std::string& b) { b.resize(b.size() / 2); }},
        {"more table sectors than the file has", put(0x2C, 1000)},
        {"table sector past the end", put(0x4C, 0x7FFFFF)},
        {"table sector named twice", [&](std::string& b) {
             // A count of 2 with the second slot, at 0x50, naming the same sector as the first
             // makes one table sector appear twice.
             Put32(b, 0x2C, 2);
             Put32(b, 0x50, table);
         }},
        {"table sector not marked as one", put(at.Fat(table), kEndOfChain)},
        // The header of the language file that ended the process: the
        // extension's count and start, with nothing in the file behind them.
        {"extension count of 2^31", [](std::string& b) {
             Put32(b, 0x44, 0x80000000);
             Put32(b, 0x48, 0x80000000);
         }},
        {"extension count without sectors", put(0x48, 1)},
        {"extension start without a count", put(0x44, 0)},
        {"mini table count above its chain", put(0x40, miniTableSectors + 1)},
        {"mini table count below its chain", put(0x40, miniTableSectors - 1)},
        {"directory past the end", put(0x30, 0x7FFFFF)},
        {"directory chain loops", put(at.Fat(directory), directory)},
        {"directory chain ends free", put(at.Fat(directory), kFree)},
        {"root is not a root", [&](std::string& b) { b[at.Entry(0) + 0x42] = 1; }},
        {"child out of range", put(at.Entry(0) + Layout::kChild, 4)},
        {"sibling out of range", put(at.Entry(top) + Layout::kRight, 1000)},
        {"sibling points to itself", put(at.Entry(top) + Layout::kLeft, top)},
        {"sibling points back up", put(at.Entry(other) + Layout::kLeft, top)},
        {"entry reached twice", [&](std::string& b) {
             // Both siblings of top name other, so the walk reaches other twice.
             Put32(b, at.Entry(top) + Layout::kLeft, other);
             Put32(b, at.Entry(top) + Layout::kRight, other);
         }},
        {"root reached again", put(at.Entry(top) + Layout::kChild, 0)},
        {"stream with a child", put(at.Entry(ui) + Layout::kChild, message)},
        {"entry name too long", [&](std::string& b) { b[at.Entry(message) + 0x40] = 66; }},
        {"mini stream chain loops", put(at.Fat(miniStream), miniStream)},
        {"mini chain loops", put(at.MiniFat(uiStart), uiStart)},
        {"mini chain leaves the mini stream", put(at.Entry(ui) + Layout::kStart, 1000)},
        {"stream chain loops", put(at.Fat(bigStart), bigStart)},
        {"stream chain past the end", put(at.Entry(big) + Layout::kStart, 0x7FFFFF)},
        {"stream longer than its chain", put(at.Entry(big) + Layout::kSize, 50000)},
        {"mini stream longer than its chain", put(at.Entry(0) + Layout::kSize, 100000)},
        {"mini table chain loops", [&](std::string& b) {
             // 0x3C holds the first mini table sector; pointing its own table slot at itself makes
             // that chain loop.
             const uint32_t first = Get32(b, 0x3C);
             Put32(b, at.Fat(first), first);
         }},
    };
    for (const Case& c : cases) {
        std::string bytes = sound;
        c.damage(bytes);
        // Guards against a case that writes the value already there, which would leave the file
        // intact and test nothing.
        ASSERT_NE(bytes, sound) << c.what;
        EXPECT_FALSE(IsSoundCompoundFile(bytes.data(), bytes.size())) << c.what;
    }
}

TEST(CompoundFileCheck, FilesThatCannotBeReadFail) {
    TempFolder folder;
    // A missing file, a folder, a null buffer of length 0 and an empty buffer are all rejected.
    EXPECT_FALSE(IsSoundCompoundFile(folder.file(L"missing.dat").c_str()));
    EXPECT_FALSE(IsSoundCompoundFile(folder.path().c_str()));
    EXPECT_FALSE(IsSoundCompoundFile(nullptr, 0));
    const std::string empty;
    EXPECT_FALSE(IsSoundCompoundFile(empty.data(), empty.size()));
}

}  // namespace

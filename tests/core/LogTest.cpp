/*
 * Tests the log module. FormatLogLine builds each line as a 19-character time stamp, a dash, the
 * message as narrow bytes and CRLF, and cuts long messages to fit. WriteLogLine formats
 * printf-style and appends to the file whose path is set globally; a line is dropped quietly when
 * the file cannot be opened, and lines from many threads arrive whole. DebugTrace reaches a
 * debugger only while enabled. Every test that changes the log path puts the default back once it
 * has finished writing, so later tests start from the same state.
 */
#include "core/Log.h"

#include "TestSupport.h"
#include "core/Handles.h"

#include <shlwapi.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// tm_year counts from 1900 and tm_mon from zero, so these fields print as the stamp the format
// tests expect: 19 characters, and 20 with the dash.
std::tm FixedTime() {
    std::tm t{};
    t.tm_year = 2024 - 1900;
    t.tm_mon = 0;
    t.tm_mday = 2;
    t.tm_hour = 3;
    t.tm_min = 4;
    t.tm_sec = 5;
    return t;
}

// The default is checked first, so this test relies on no earlier test leaving another path set. A
// 400-character path is kept as 259 characters, MAX_PATH less one for the closing zero.
TEST(Log, DefaultPathAndSetter) {
    EXPECT_STREQ(GetLogFilePath(), L"c:\\ftlog.log");
    const std::wstring longPath(400, L'a');
    SetLogFilePath(longPath.c_str());
    EXPECT_EQ(std::wstring(GetLogFilePath()), longPath.substr(0, 259));
    SetLogFilePath(L"c:\\ftlog.log");
}

// An empty message still gives the stamp, the dash and the line end.
TEST(Log, LineFormat) {
    EXPECT_EQ(FormatLogLine(FixedTime(), L"[Error]:7"), "2024-01-02 03:04:05-[Error]:7\r\n");
    EXPECT_EQ(FormatLogLine(FixedTime(), L""), "2024-01-02 03:04:05-\r\n");
}

TEST(Log, LongMessageIsCutToTheLineBuffer) {
    const std::wstring message(2000, L'x');
    const std::string line = FormatLogLine(FixedTime(), message.c_str());
    // 564 bytes: the 20-byte stamp and dash, 542 characters of message and the 2-byte line end. Of
    // the 2000 x's, only 542 are kept.
    EXPECT_EQ(line.size(), 564u);
    EXPECT_EQ(line.substr(0, 20), "2024-01-02 03:04:05-");
    EXPECT_EQ(line.substr(line.size() - 3), "x\r\n");
}

TEST(Log, WriteLogLineAppendsLines) {
    testing_support::TempFolder folder;
    const std::wstring path = folder.file(L"run.dat");
    SetLogFilePath(path.c_str());
    // The arguments are formatted printf-style; in the next call %s takes a wide string.
    WriteLogLine(L"[Error]:%d", 7);
    WriteLogLine(L"%s and %d", L"wide", 2);
    const std::string written = testing_support::ReadFileBytes(path);
    SetLogFilePath(L"c:\\ftlog.log");

    const size_t first = written.find("-[Error]:7\r\n");
    // The file starts with the 19-character stamp, so the first message's dash is at 19. The
    // second line begins 12 bytes further on, after "-[Error]:7\r\n", and its message after
    // another 19-byte stamp.
    ASSERT_EQ(first, 19u);
    EXPECT_EQ(written.substr(first + 12 + 19), "-wide and 2\r\n");
}

TEST(Log, MessagesAreCutToTheirBuffer) {
    testing_support::TempFolder folder;
    const std::wstring path = folder.file(L"run.dat");
    SetLogFilePath(path.c_str());
    const std::wstring huge(5000, L'y');
    WriteLogLine(L"%s", huge.c_str());
    const std::string written = testing_support::ReadFileBytes(path);
    SetLogFilePath(L"c:\\ftlog.log");
    // 533 bytes: the stamp and dash (20), at most 511 message characters and the line end. The
    // 5000-character argument is already cut while it is formatted, below the 542-character limit
    // of FormatLogLine.
    EXPECT_EQ(written.size(), 20u + 511u + 2u);
}

TEST(Log, UnwritableLogLosesTheLineQuietly) {
    testing_support::TempFolder folder;
    // In a folder that does not exist: nothing is created on the way.
    SetLogFilePath(folder.file(L"no\\such\\run.dat").c_str());
    // The open fails because the middle folders are missing, and the check shows none of them is
    // created.
    WriteLogLine(L"lost %d", 1);
    EXPECT_FALSE(PathFileExistsW(folder.file(L"no").c_str()));

    // Held open by someone else without sharing: the file stays as it was,
    // and once it is free again the next line goes in as usual.
    const std::wstring held = folder.file(L"run.dat");
    ASSERT_TRUE(testing_support::WriteFileBytes(held, "kept\r\n"));
    SetLogFilePath(held.c_str());
    {
        // Opened with share mode 0, so the logger's own open fails while this handle lives.
        // Leaving the block closes the handle and frees the file.
        core::UniqueFile other(CreateFileW(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(other);
        WriteLogLine(L"lost %d", 2);
    }
    EXPECT_EQ(testing_support::ReadFileBytes(held), "kept\r\n");
    WriteLogLine(L"after %d", 3);
    SetLogFilePath(L"c:\\ftlog.log");
    const std::string written = testing_support::ReadFileBytes(held);
    // 6 kept bytes, a 19-byte stamp and "-after 3\r\n" of 10 bytes. Only the third line was added;
    // the second line is lost for good.
    ASSERT_EQ(written.size(), 6u + 19u + 10u);
    EXPECT_EQ(written.substr(0, 6), "kept\r\n");
    EXPECT_EQ(written.substr(6 + 19), "-after 3\r\n");
}

// Eight threads write 1,000 lines each at the same time, while a reader
// holds the log open with sharing: every line arrives whole, once.
TEST(Log, LinesFromSeveralThreadsAllArriveWhole) {
    testing_support::TempFolder folder;
    const std::wstring path = folder.file(L"run.dat");
    SetLogFilePath(path.c_str());
    // This handle stays open with read and write sharing for the whole run, so the logger's opens
    // succeed only if they also share reading. OPEN_ALWAYS creates the file before any thread
    // writes.
    core::UniqueFile reader(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(reader);
    constexpr int kThreads = 8;
    constexpr int kLines = 1000;
    {
        std::vector<std::thread> writers;
        for (int t = 0; t < kThreads; ++t) {
            writers.emplace_back([t] {
                for (int n = 0; n < kLines; ++n) WriteLogLine(L"thread %d line %04d", t, n);
            });
        }
        for (std::thread& writer : writers) writer.join();
    }
    SetLogFilePath(L"c:\\ftlog.log");
    const std::string written = testing_support::ReadFileBytes(path);

    std::set<std::pair<int, int>> seen;
    size_t lines = 0;
    // Each line must be exactly 38 bytes: the stamp plus "-thread t line nnnn", which is 19
    // characters for a one-digit t and a four-digit n. The trailing %c must find nothing, so a
    // result of 2 rules out extra bytes after the number. Two writes mixed into one line fail
    // either the length or this count. The set catches duplicated lines, and both totals must
    // reach 8 x 1000.
    for (size_t at = 0; at < written.size(); ++lines) {
        const size_t end = written.find("\r\n", at);
        ASSERT_NE(end, std::string::npos) << "an unfinished line at " << at;
        const std::string line = written.substr(at, end - at);
        at = end + 2;
        int t = -1, n = -1;
        char rest = 0;
        ASSERT_EQ(line.size(), 19u + 19u) << line;
        ASSERT_EQ(std::sscanf(line.c_str() + 19, "-thread %d line %4d%c", &t, &n, &rest), 2) << line;
        EXPECT_TRUE(seen.emplace(t, n).second) << line;
    }
    EXPECT_EQ(lines, size_t{kThreads * kLines});
    EXPECT_EQ(seen.size(), size_t{kThreads * kLines});
}

// What this process sends to a debugger. OutputDebugString raises an
// exception that a debugger would take; a vectored handler sees it first
// and lets it go on.
class DebuggerOutput {
public:
    // Stores the address of messages in the static pointer the handler reads. The handler is then
    // registered as the first in the vectored chain, so it sees debug-print exceptions before
    // other handlers.
    DebuggerOutput() {
        messages_ = &messages;
        handler_ = AddVectoredExceptionHandler(1, &Catch);
    }
    ~DebuggerOutput() {
        RemoveVectoredExceptionHandler(handler_);
        messages_ = nullptr;
    }
    DebuggerOutput(const DebuggerOutput&) = delete;
    DebuggerOutput& operator=(const DebuggerOutput&) = delete;

    // Each message as text; a wide message is kept as its ASCII bytes.
    std::vector<std::string> messages;

private:
    static constexpr DWORD kWideMessage = 0x4001000A;  // DBG_PRINTEXCEPTION_WIDE_C

    // The first exception parameter holds the text's length including the closing zero, and the
    // second holds its address. Records with fewer than two parameters or a zero length are
    // ignored. A wide text is narrowed by taking each wchar_t as one char. CONTINUE_SEARCH is
    // returned in every case, so the exception goes on as it would without this handler.
    static LONG CALLBACK Catch(EXCEPTION_POINTERS* info) {
        const EXCEPTION_RECORD* r = info->ExceptionRecord;
        if (!messages_ || r->NumberParameters < 2 || r->ExceptionInformation[0] == 0) return EXCEPTION_CONTINUE_SEARCH;
        const size_t length = r->ExceptionInformation[0] - 1;  // without the closing zero
        if (r->ExceptionCode == DBG_PRINTEXCEPTION_C) {
            messages_->emplace_back(reinterpret_cast<const char*>(r->ExceptionInformation[1]), length);
        } else if (r->ExceptionCode == kWideMessage) {
            const auto* wide = reinterpret_cast<const wchar_t*>(r->ExceptionInformation[1]);
            messages_->emplace_back(wide, wide + length);
        }
        return EXCEPTION_CONTINUE_SEARCH;
    }

    // Static because the handler is a plain callback with no object. With two DebuggerOutput
    // objects alive at once, the later one's pointer wins and either destructor clears it.
    static inline std::vector<std::string>* messages_ = nullptr;
    void* handler_ = nullptr;
};

// TraceEnabled must be zero at the start, so no earlier test may leave tracing on. The loop
// accepts several copies of the text while tracing is on, but every copy must be the formatted,
// narrowed message.
TEST(Log, TraceIsSilentUntilEnabled) {
    DebuggerOutput output;
    EXPECT_EQ(TraceEnabled, 0);
    DebugTrace(L"sys DPI is %d\n", 96);
    EXPECT_TRUE(output.messages.empty());

    EnableDebugTrace(1);
    DebugTrace(L"sys DPI is %d\n", 120);
    EnableDebugTrace(0);
    ASSERT_FALSE(output.messages.empty());
    for (const std::string& message : output.messages) EXPECT_EQ(message, "sys DPI is 120\n");

    output.messages.clear();
    DebugTrace(L"sys DPI is %d\n", 144);
    EXPECT_TRUE(output.messages.empty());
}

}  // namespace

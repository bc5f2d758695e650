#include "core/Log.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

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

TEST(Log, DefaultPathAndSetter) {
    EXPECT_STREQ(GetLogFilePath(), L"c:\\ftlog.log");
    const std::wstring longPath(400, L'a');
    SetLogFilePath(longPath.c_str());
    EXPECT_EQ(std::wstring(GetLogFilePath()), longPath.substr(0, 259));
    SetLogFilePath(L"c:\\ftlog.log");
}

TEST(Log, LineFormat) {
    EXPECT_EQ(FormatLogLine(FixedTime(), L"[Error]:7"), "2024-01-02 03:04:05-[Error]:7\r\n");
    EXPECT_EQ(FormatLogLine(FixedTime(), L""), "2024-01-02 03:04:05-\r\n");
}

TEST(Log, LongMessageIsCutToTheLineBuffer) {
    const std::wstring message(2000, L'x');
    const std::string line = FormatLogLine(FixedTime(), message.c_str());
    EXPECT_EQ(line.size(), 564u);
    EXPECT_EQ(line.substr(0, 20), "2024-01-02 03:04:05-");
    EXPECT_EQ(line.substr(line.size() - 3), "x\r\n");
}

TEST(Log, WriteLogLineAppendsLines) {
    testing_support::TempFolder folder;
    const std::wstring path = folder.file(L"run.dat");
    SetLogFilePath(path.c_str());
    WriteLogLine(L"[Error]:%d", 7);
    WriteLogLine(L"%s and %d", L"wide", 2);
    const std::string written = testing_support::ReadFileBytes(path);
    SetLogFilePath(L"c:\\ftlog.log");

    const size_t first = written.find("-[Error]:7\r\n");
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
    EXPECT_EQ(written.size(), 20u + 511u + 2u);
}

TEST(Log, UnwritableLogLosesTheLineQuietly) {
    SetLogFilePath(L"Q:\\no\\such\\folder\\run.dat");
    WriteLogLine(L"lost %d", 1);
    SetLogFilePath(L"c:\\ftlog.log");
}

TEST(Log, TraceIsSilentUntilEnabled) {
    EXPECT_EQ(TraceEnabled, 0);
    DebugTrace(L"sys DPI is %d\n", 96);
    EnableDebugTrace(1);
    EXPECT_EQ(TraceEnabled, 1);
    DebugTrace(L"sys DPI is %d\n", 96);
    EnableDebugTrace(0);
}

}  // namespace

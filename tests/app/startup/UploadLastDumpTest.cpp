// The upload of the last crash dump at start-up, with a recording reporter
// and the registry of the test's own.
#include "app/CrashHandling.h"
#include "core/base/Handles.h"
#include "core/config/AppConfig.h"
#include "core/config/AppContext.h"

#include "TestSupport.h"

#include <shlwapi.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using testing_support::RegistrySandbox;
using testing_support::TempFolder;

struct Upload {
    std::wstring path;
    bool async;
};

// Stands in for StatReporter::StartErrorFileUpload: records each call and
// answers `accept`.
struct RecordingReporter {
    static inline std::vector<Upload> uploads;
    static inline bool accept = true;
    static bool Start(const std::wstring& path, bool async) {
        uploads.push_back({path, async});
        return accept;
    }
    RecordingReporter() {
        uploads.clear();
        accept = true;
        SetErrorFileUploader(&Start);
    }
    ~RecordingReporter() { SetErrorFileUploader(nullptr); }
};

// A program folder, the registry sandbox and SendAction on.
struct Start {
    RegistrySandbox registry;
    TempFolder program;
    RecordingReporter reporter;
    Start() {
        lstrcpynW(AppFolder, program.path().c_str(), MAX_PATH);
        AppConfig.sendAction = 1;
    }
    std::wstring dump() const { return program.file(L"Error.tmp"); }
    std::wstring uploadPath() const { return program.path() + L"/Error.tmp"; }
};

// Seconds since 1970 of 2021-01-01 00:00:00 UTC.
constexpr DWORD kDumpTime = 1609459200;

void WriteDump(const std::wstring& path, size_t size, DWORD unixSeconds = kDumpTime) {
    ASSERT_TRUE(testing_support::WriteFileBytes(path, std::string(size, 'd')));
    const uint64_t ticks = (uint64_t{unixSeconds} + 11644473600ULL) * 10000000ULL;
    const FILETIME time{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    const core::UniqueFile file(
        CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(file);
    ASSERT_TRUE(SetFileTime(file.get(), nullptr, nullptr, &time));
}

std::optional<DWORD> UpDumpDay() {
    DWORD value = 0;
    DWORD size = sizeof(value);
    if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Snipvera", L"UpDumpDay", RRF_RT_REG_DWORD, nullptr, &value,
                     &size) != ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

// 2 MiB is the largest dump handed over, once: the next start finds it
// handled.
TEST(UploadLastDump, ADumpOfTwoMiBIsHandedOverOnce) {
    Start start;
    WriteDump(start.dump(), 2097152);
    EXPECT_TRUE(UploadLastDump());
    ASSERT_EQ(RecordingReporter::uploads.size(), 1u);
    EXPECT_EQ(RecordingReporter::uploads[0].path, start.uploadPath());
    EXPECT_TRUE(RecordingReporter::uploads[0].async);
    EXPECT_EQ(UpDumpDay(), kDumpTime);

    EXPECT_FALSE(UploadLastDump());
    EXPECT_EQ(RecordingReporter::uploads.size(), 1u);
}

// Marked as handled before the size is looked at: never tried again.
TEST(UploadLastDump, EmptyAndTooLargeDumpsAreNeverHandedOver) {
    for (const size_t size : {size_t{0}, size_t{2097153}}) {
        Start start;
        WriteDump(start.dump(), size);
        EXPECT_FALSE(UploadLastDump()) << size;
        EXPECT_EQ(UpDumpDay(), kDumpTime) << size;
        EXPECT_FALSE(UploadLastDump()) << size;
        EXPECT_TRUE(RecordingReporter::uploads.empty()) << size;
    }
}

TEST(UploadLastDump, ADumpOfALaterCrashIsHandedOverToo) {
    Start start;
    WriteDump(start.dump(), 12000);
    EXPECT_TRUE(UploadLastDump());
    WriteDump(start.dump(), 11000, kDumpTime + 3600);
    EXPECT_TRUE(UploadLastDump());
    EXPECT_EQ(RecordingReporter::uploads.size(), 2u);
    EXPECT_EQ(UpDumpDay(), kDumpTime + 3600);
}

TEST(UploadLastDump, SendActionOffLeavesDumpAndMarkAlone) {
    Start start;
    AppConfig.sendAction = 0;
    WriteDump(start.dump(), 12000);
    EXPECT_FALSE(UploadLastDump());
    EXPECT_TRUE(RecordingReporter::uploads.empty());
    EXPECT_FALSE(UpDumpDay());
    EXPECT_EQ(GetFileAttributesW(start.dump().c_str()) != INVALID_FILE_ATTRIBUTES, true);
    AppConfig.sendAction = 1;
}

TEST(UploadLastDump, NoDumpNoUpload) {
    Start start;
    EXPECT_FALSE(UploadLastDump());
    EXPECT_TRUE(RecordingReporter::uploads.empty());
    EXPECT_FALSE(UpDumpDay());
}

// The reporter's answer is the result; a dump it refused counts as handled.
// Without a reporter (before the online services exist) nothing is sent.
TEST(UploadLastDump, TheReportersAnswerIsTheResult) {
    {
        Start start;
        RecordingReporter::accept = false;
        WriteDump(start.dump(), 12000);
        EXPECT_FALSE(UploadLastDump());
        EXPECT_EQ(RecordingReporter::uploads.size(), 1u);
        EXPECT_EQ(UpDumpDay(), kDumpTime);
    }
    {
        Start start;
        SetErrorFileUploader(nullptr);
        WriteDump(start.dump(), 12000);
        EXPECT_FALSE(UploadLastDump());
        EXPECT_TRUE(RecordingReporter::uploads.empty());
    }
}

// A value of another type than REG_DWORD counts as missing.
TEST(UploadLastDump, AnUnreadableMarkCountsAsZero) {
    Start start;
    const wchar_t text[] = L"1609459200";
    ASSERT_EQ(SHSetValueW(HKEY_CURRENT_USER, L"Software\\Snipvera", L"UpDumpDay", REG_SZ, text, sizeof(text)),
              ERROR_SUCCESS);
    WriteDump(start.dump(), 12000);
    EXPECT_TRUE(UploadLastDump());
    EXPECT_EQ(UpDumpDay(), kDumpTime);
}

}  // namespace

// Real crashes of a small program that installs the program's crash
// handling (start-up step A): the box, the minidump, the exit and the
// restart rule, as the user and the next start see them.
#include "app/CrashHandling.h"

#include "Probe.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using testing_support::ReadFileBytes;
using testing_support::ToUtf8;

std::wstring CodeText(DWORD code) {
    wchar_t text[32] = {};
    swprintf(text, 32, L"error code 0x%08lX at address 0x", code);
    return text;
}

std::wstring ReadWideFile(const std::wstring& path) {
    const std::string bytes = ReadFileBytes(path);
    return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
}

// Hardware faults reach the filter straight from the thread that faulted,
// which no catch (...) sees; an exception that leaves the main function or
// a thread reaches it through the terminate handler. Each shows one box
// with its code, writes a dump of its thread and ends the process with the
// code; without the restart switch nothing else starts.
TEST(CrashProbe, EveryCrashShowsTheBoxWritesADumpAndEnds) {
    struct Case {
        const wchar_t* mode;
        DWORD code;
        bool onMainThread;
    };
    const Case cases[] = {
        {L"main-null", EXCEPTION_ACCESS_VIOLATION, true},
        {L"thread-null", EXCEPTION_ACCESS_VIOLATION, false},
        {L"main-throw", kUncaughtExceptionCode, true},
        {L"thread-throw", kUncaughtExceptionCode, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.mode));
        probe::ProbeFolder folder;
        const probe::ProbeRun run = probe::Run(folder, std::wstring(c.mode) + L" 0 0");
        ASSERT_TRUE(run.ended);
        ASSERT_EQ(run.boxTexts.size(), 1u);
        EXPECT_NE(run.boxTexts[0].find(CodeText(c.code)), std::wstring::npos) << ToUtf8(run.boxTexts[0]);
        EXPECT_EQ(run.exitCode, c.code);
        EXPECT_EQ(run.processes, 1u);
        EXPECT_FALSE(folder.has(L"caught.txt"));

        const std::string dump = ReadFileBytes(folder.file(L"Error.tmp"));
        EXPECT_EQ(dump.substr(0, 4), "MDMP");
        const probe::DumpException exception = probe::ReadDumpException(dump);
        EXPECT_TRUE(exception.found);
        EXPECT_EQ(exception.code, c.code);
        EXPECT_EQ(exception.threadId == run.mainThreadId, c.onMainThread);
    }
}

TEST(CrashProbe, TheNextCrashReplacesTheDump) {
    probe::ProbeFolder folder;
    ASSERT_TRUE(probe::Run(folder, L"thread-null 0 0").ended);
    EXPECT_EQ(probe::ReadDumpException(ReadFileBytes(folder.file(L"Error.tmp"))).code, EXCEPTION_ACCESS_VIOLATION);
    ASSERT_TRUE(probe::Run(folder, L"thread-throw 0 0").ended);
    EXPECT_EQ(probe::ReadDumpException(ReadFileBytes(folder.file(L"Error.tmp"))).code, kUncaughtExceptionCode);
}

// The restart runs the crashed program's own file with its quoted path as
// the whole command line (the restarted run records it), only when the
// switch is 1 and NoRestartAfterCrash is not.
TEST(CrashProbe, RestartFollowsTheSwitchUnlessNoRestartAfterCrash) {
    struct Case {
        const wchar_t* arguments;
        bool restarts;
    };
    const Case cases[] = {
        {L"main-null 1 0", true},
        {L"thread-throw 1 0", true},
        {L"main-null 1 1", false},
        {L"thread-null 0 0", false},
        {L"thread-throw 2 0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.arguments));
        probe::ProbeFolder folder;
        const probe::ProbeRun run = probe::Run(folder, c.arguments);
        ASSERT_TRUE(run.ended);
        EXPECT_EQ(run.boxTexts.size(), 1u);
        EXPECT_TRUE(folder.has(L"Error.tmp"));
        EXPECT_EQ(run.processes, c.restarts ? 2u : 1u);
        EXPECT_EQ(folder.has(L"restarted.txt"), c.restarts);
        if (c.restarts) {
            EXPECT_EQ(ReadWideFile(folder.file(L"restarted.txt")), L"\"" + folder.program() + L"\"");
        }
    }
}

}  // namespace

// The exit wait for the one-shot threads, in a small program that installs
// the program's crash handling and runs the exit wait with one registered
// thread.
#include "Probe.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using testing_support::ReadFileBytes;

// A thread that would still run for a minute: the process ends after the
// bounded wait (a run may not outlast that thread), with exit code 0 and
// one log line, and as no crash (no box, no dump); the code after the wait
// never runs.
TEST(ExitWait, ABusyOneShotThreadEndsTheProcessQuietly) {
    probe::ProbeFolder folder;
    const probe::ProbeRun run = probe::Run(folder, L"exit-busy");
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(run.boxTexts.empty());
    EXPECT_FALSE(folder.has(L"Error.tmp"));
    EXPECT_FALSE(folder.has(L"returned.txt"));
    EXPECT_NE(ReadFileBytes(folder.file(L"run.dat")).find("exit: one-shot threads still running: 1; ending the process"),
              std::string::npos);
}

TEST(ExitWait, FinishedThreadsLetTheExitGoOn) {
    probe::ProbeFolder folder;
    const probe::ProbeRun run = probe::Run(folder, L"exit-idle");
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(folder.has(L"returned.txt"));
    EXPECT_FALSE(folder.has(L"run.dat"));
}

}  // namespace

// The start-up of a program that carries no skin archive (this test
// program has none): the user is told, and the start ends before GDI+, the
// start report and the window; the remote configuration has started by
// then, and the exit report still follows.
#include "StartRecorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace start_test {
namespace {

TEST(StartOrder, AMissingSkinArchiveEndsTheStartWithABox) {
    StartRun run;
    EXPECT_EQ(run.Run(L""), 0);
    EXPECT_EQ(run.Names(), (std::vector<std::wstring>{L"FindWindow", L"D", L"E", L"F", L"MessageBox", L"H"}));
    EXPECT_EQ(run.Find(L"MessageBox")->detail,
              L"The program's interface files are missing or damaged. Please reinstall Snipvera.|Error|64");
}

}  // namespace
}  // namespace start_test

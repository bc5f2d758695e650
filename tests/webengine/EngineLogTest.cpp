// node.dll's failures in the program's log: the library names its log file
// to the engine when it binds it, and the engine writes one line for each
// failure it catches and goes on from.
#include "EngineTestSupport.h"
#include "TestSupport.h"

#include "duilib/PaintManagerUI.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace engine_test;

namespace {

struct VirtualRelease {
    void operator()(void* memory) const noexcept { VirtualFree(memory, 0, MEM_RELEASE); }
};
using UniqueVirtual = std::unique_ptr<void, VirtualRelease>;

// Takes, while it lives, every stretch of free address space of at least
// `least` bytes (a power of two): no allocation that large can be had then,
// while small ones still find room in the heap.
class AddressSpaceHold {
public:
    explicit AddressSpaceHold(SIZE_T least) {
        reserved_.reserve(8192);
        // Largest first, halving down to `least`: the holes left are smaller.
        SIZE_T size = least;
        while (size < (SIZE_T(1) << 30)) size *= 2;
        while (size >= least && reserved_.size() < reserved_.capacity()) {
            UniqueVirtual taken(VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS));
            if (taken) reserved_.push_back(std::move(taken));
            else size /= 2;
        }
    }

private:
    std::vector<UniqueVirtual> reserved_;
};

class EngineLog : public EngineTest {
protected:
    void SetUp() override {
        // As the start-up does, before anything binds the engine.
        DuiLib::CPaintManagerUI::SetLogFile(log.c_str());
        EngineTest::SetUp();
    }

    const testing_support::TempFolder folder;
    const std::wstring log = folder.file(L"run.dat");
};

// A form posted while memory is short: the engine cannot copy its body, the
// navigation is lost, and the program's log says where.
TEST_F(EngineLog, AFailureInsideTheEngineIsOneLineInTheProgramsLog) {
    constexpr int kBodyBytes = 64 * 1024 * 1024;
    const UniqueVirtual body(VirtualAlloc(nullptr, kBodyBytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    ASSERT_TRUE(body);
    RecordedView view(host);
    {
        const AddressSpaceHold hold(1024 * 1024);
        DuiLib::wkePostURLW(view.get(), L"http://127.0.0.1:1/form", static_cast<const char*>(body.get()), kBodyBytes);
    }
    ASSERT_TRUE(view.LoadAndWait(L"about:blank"));
    EXPECT_EQ(view.Count(L"navigation:"), 1u);  // the blank page's alone
    const std::string text = testing_support::ReadFileBytes(log);
    EXPECT_EQ(testing_support::CountOf(text, "-node.dll wkePostURLW failed: std::bad_alloc\r\n"), 1u) << text;
    EXPECT_EQ(testing_support::CountOf(text, "\r\n"), 1u) << text;
}

}  // namespace

#include "app/ui/MyBaseWindow.h"
#include "WindowDriver.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace DuiLib;

namespace {

// A program window that counts its objects, made to fail where a case says.
class CountedWindow : public MyBaseWindow {
public:
    struct Setup {
        WindowOwner owner = WindowOwner::kCreator;
        const wchar_t* skin = L"layout.xml";
        const wchar_t* superClass = nullptr;  // a class to build on; one that does not exist fails the registration
        bool closeAtInit = false;             // closes itself once it shows
    };
    explicit CountedWindow(const Setup& setup) : MyBaseWindow(L"CountedWindow", setup.owner), setup_(setup) {
        ++live;
    }
    ~CountedWindow() override {
        --live;
        ++deleted;
    }
    const wchar_t* GetWindowClassName() const noexcept override {
        return setup_.superClass ? L"CountedWindowOnMissingClass" : L"CountedWindow";
    }
    const wchar_t* GetSuperClassName() const noexcept override { return setup_.superClass; }
    const wchar_t* GetSkinFile() noexcept override { return setup_.skin; }

    static inline int live = 0;
    static inline int deleted = 0;
    static inline int windowsMade = 0;  // WM_NCCREATE seen

protected:
    LRESULT RouteMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
        if (msg == WM_NCCREATE) ++windowsMade;
        return MyBaseWindow::RouteMessage(msg, wParam, lParam);
    }
    void InitWindow(TNotifyUI&) override {
        if (setup_.closeAtInit) Close(IDOK);
    }

private:
    Setup setup_;
};

class WindowLifetime : public testing::Test {
protected:
    void SetUp() override {
        window_driver::UseLibraryTestSkins();
        CountedWindow::live = 0;
        CountedWindow::deleted = 0;
        CountedWindow::windowsMade = 0;
    }
};

// A parent that is gone: CreateWindowEx refuses before the first message.
HWND GoneWindow() {
    HWND wnd = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    DestroyWindow(wnd);
    return wnd;
}

// However Create fails, the object is still its creator's: alive after the
// failure, deleted once when the creator lets go of it, in both models.
TEST_F(WindowLifetime, ACreateThatFailsLeavesTheObjectToItsCreator) {
    struct Case {
        const char* name;
        const wchar_t* skin;
        const wchar_t* superClass;
        bool goneParent;
        int windowsMade;  // whether it failed before or after the window's first message
    };
    const Case cases[] = {
        {"the class cannot be registered", L"layout.xml", L"NoSuchWindowClass", false, 0},
        {"the window cannot be made", L"layout.xml", nullptr, true, 0},
        {"the skin cannot be built", L"no_such_skin.xml", nullptr, false, 1},
    };
    for (const Case& c : cases) {
        for (WindowOwner owner : {WindowOwner::kCreator, WindowOwner::kWindow}) {
            const std::string name = std::string(c.name) + (owner == WindowOwner::kWindow ? ", self-deleting" : "");
            CountedWindow::live = CountedWindow::deleted = CountedWindow::windowsMade = 0;
            auto window = std::make_unique<CountedWindow>(CountedWindow::Setup{owner, c.skin, c.superClass});
            const HWND parent = c.goneParent ? GoneWindow() : nullptr;
            EXPECT_EQ(window->Create(parent, L"", kDialogStyle, 0, 0, 0, 0, 0), nullptr) << name;
            EXPECT_EQ(window->GetHWND(), nullptr) << name;
            EXPECT_EQ(CountedWindow::windowsMade, c.windowsMade) << name;
            EXPECT_EQ(CountedWindow::live, 1) << name;  // not deleted by a window that never came to be
            window.reset();
            EXPECT_EQ(CountedWindow::live, 0) << name;
            EXPECT_EQ(CountedWindow::deleted, 1) << name;
        }
    }
}

TEST_F(WindowLifetime, OnlyASelfDeletingWindowDeletesItsObjectWithTheWindow) {
    auto owned = std::make_unique<CountedWindow>(CountedWindow::Setup{WindowOwner::kCreator});
    ASSERT_NE(owned->Create(nullptr, L"", kDialogStyle, 0, 0, 0, 0, 0), nullptr);
    DestroyWindow(owned->GetHWND());
    EXPECT_EQ(CountedWindow::live, 1);
    owned.reset();
    EXPECT_EQ(CountedWindow::deleted, 1);

    auto selfDeleting = std::make_unique<CountedWindow>(CountedWindow::Setup{WindowOwner::kWindow});
    ASSERT_NE(selfDeleting->Create(nullptr, L"", kDialogStyle, 0, 0, 0, 0, 0), nullptr);
    DestroyWindow(selfDeleting.release()->GetHWND());
    EXPECT_EQ(CountedWindow::live, 0);
    EXPECT_EQ(CountedWindow::deleted, 2);
}

// The helper of the self-deleting dialogs: a dialog that shows and closes
// deletes itself once; one that cannot be made is freed by the helper.
TEST_F(WindowLifetime, ASelfDeletingDialogIsDeletedOnceWhetherItShowsOrNot) {
    CountedWindow::Setup shows{WindowOwner::kWindow};
    shows.closeAtInit = true;
    RunSelfDeletingDialog(std::make_unique<CountedWindow>(shows), nullptr);
    EXPECT_EQ(CountedWindow::live, 0);
    EXPECT_EQ(CountedWindow::deleted, 1);

    RunSelfDeletingDialog(std::make_unique<CountedWindow>(CountedWindow::Setup{WindowOwner::kWindow, L"no_such_skin.xml"}),
                          nullptr);
    EXPECT_EQ(CountedWindow::live, 0);
    EXPECT_EQ(CountedWindow::deleted, 2);
}

}  // namespace

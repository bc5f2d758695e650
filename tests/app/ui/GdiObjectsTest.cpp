// The windows of `make screenshots`, opened and closed many times, must give
// back every GDI object: a leak of one per window ends a long session without
// pens and fonts. GetGuiResources answers 0 under Wine, so the count is the
// one kept by core's GDI owners, in this program and in duikitu.dll.
#include "app/ui/HandlerGuard.h"
#include "app/ui/MessageDlg.h"
#include "core/AppConfig.h"
#include "core/AppContext.h"
#include "core/GdiHandles.h"
#include "core/LangFile.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>

using namespace DuiLib;

namespace {

long LiveGdiObjects() { return core::LiveGdiObjects() + CPaintManagerUI::GetLiveGdiObjects(); }

void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (!CPaintManagerUI::TranslateMessage(&msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
}

// Shows a window, calls `whileOpen`, closes it.
using Show = std::function<void(const std::function<void()>& whileOpen)>;

// `text` is a key of the language file's `section` when one is given.
struct Box {
    int32_t language;
    const wchar_t* text;
    const wchar_t* section;
    uint32_t type;
    bool html = false;
    bool noShowAgain = false;
    bool openPath = false;
};

Show MessageBoxOf(const Box& box) {
    return [box](const std::function<void()>& whileOpen) {
        LanguageCode = box.language;
        const std::wstring text = box.section ? GetLangString(box.text, box.section) : box.text;
        CMessageDlg dlg(text, GetLangString(L"Title", L"Message"), box.type, box.html);
        dlg.showNoShowAgain = box.noShowAgain;
        ASSERT_TRUE(dlg.Create(nullptr, L"", kDialogStyle, 0, 0, 0, 0, 0));
        dlg.openPathMode = box.openPath;
        dlg.CenterWindow();
        UpdateWindow(dlg.GetHWND());
        Pump();
        whileOpen();
        DestroyWindow(dlg.GetHWND());
        Pump();
    };
}

void ShowMenu(const std::function<void()>& whileOpen) {
    CStdStringPtrMap checks;
    int on = 1;
    ASSERT_TRUE(checks.Set(L"menuSetting", &on));
    CMenuWnd::GetGlobalContextMenuObserver().SetMenuCheckInfo(&checks);
    HWND owner = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr,
                                 nullptr);
    {
        CPaintManagerUI ownerManager;
        ownerManager.Init(owner);
        CMenuWnd menu;
        ASSERT_TRUE(menu.Init(L"main_menu.xml", {200, 120}, &ownerManager));
        UpdateWindow(menu.GetHWND());
        Pump();
        whileOpen();
    }
    DestroyWindow(owner);
    Pump();
    CMenuWnd::GetGlobalContextMenuObserver().SetMenuCheckInfo(nullptr);
}

class Gallery : public WindowImplBase {
public:
    const wchar_t* GetWindowClassName() const noexcept override { return L"GdiTestGallery"; }
    const wchar_t* GetSkinFile() noexcept override { return L"../tools/screenshots/gallery.xml"; }
};

void ShowGallery(const std::function<void()>& whileOpen) {
    Gallery gallery;
    ASSERT_TRUE(gallery.Create(nullptr, L"", kDialogStyle, 0, 0, 0, 0, 0));
    gallery.CenterWindow();
    UpdateWindow(gallery.GetHWND());
    auto* page = static_cast<CContainerUI*>(gallery.GetPaintManager().GetRoot()->GetInterface(L"Container"));
    ASSERT_NE(page, nullptr);
    auto* list = static_cast<CListUI*>(page->GetItemAt(page->GetCount() - 1)->GetInterface(L"List"));
    ASSERT_NE(list, nullptr);
    (void)list->SelectItem(1);
    // Typing into the field shows the native edit, which paints with a brush of its own.
    const RECT& field = page->GetItemAt(4)->GetPos();
    const LPARAM at = MAKELPARAM((field.left + field.right) / 2, (field.top + field.bottom) / 2);
    SendMessageW(gallery.GetHWND(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(gallery.GetHWND(), WM_LBUTTONUP, 0, at);
    Pump();
    whileOpen();
    DestroyWindow(gallery.GetHWND());
    Pump();
}

struct WindowCase {
    const char* name;
    Show show;
};

void PrintTo(const WindowCase& c, std::ostream* out) { *out << c.name; }

class GdiObjects : public testing::TestWithParam<WindowCase> {
protected:
    void SetUp() override {
        InitEnvironment();
        CPaintManagerUI::SetInstance(GetModuleHandleW(nullptr));
        (void)CPaintManagerUI::SetResourceZip(nullptr, 0);
        CPaintManagerUI::SetSkinPath(testing_support::SourcePath(L"skin\\"));
        // The shadow and the frame on, so that their drawing is counted too.
        AppConfig.enableShadow = 1;
        AppConfig.showDlgBorder = 1;
    }
};

TEST_P(GdiObjects, OpeningAndClosingTwentyTimesLeavesNoneBehind) {
    const long start = LiveGdiObjects();
    long open = start;
    for (int dpi : {96, 144}) {
        CPaintManagerUI::SetAllDPI(dpi);
        for (int i = 0; i < 20; ++i) GetParam().show([&] { open = std::max(open, LiveGdiObjects()); });
    }
    EXPECT_GT(open, start);  // the open window's objects were counted
    EXPECT_EQ(LiveGdiObjects(), start);
}

INSTANTIATE_TEST_SUITE_P(
    ScreenshotWindows, GdiObjects,
    testing::Values(
        WindowCase{"message_info",
                   MessageBoxOf({1033, L"Your pictures were saved to the output folder.", nullptr, 0x40})},
        WindowCase{"message_confirm", MessageBoxOf({1033, L"CloseProgram", L"UI", 0x24, false, true})},
        WindowCase{"message_error", MessageBoxOf({1033, L"PathPermissions", L"Message", 0x10})},
        WindowCase{"message_openfolder",
                   MessageBoxOf({1033, L"{c #FF646A73}3 of 3 pictures{/c} were saved. Open the folder now?", nullptr,
                                 0x40, true, false, true})},
        WindowCase{"message_confirm_cn", MessageBoxOf({936, L"CloseProgram", L"UI", 0x24, false, true})},
        WindowCase{"message_long_jp", MessageBoxOf({932, L"ErrWhenRunUpdateInstallFile", L"Message", 0x20})},
        WindowCase{"menu", ShowMenu}, WindowCase{"gallery", ShowGallery}),
    [](const testing::TestParamInfo<WindowCase>& info) { return std::string(info.param.name); });

}  // namespace

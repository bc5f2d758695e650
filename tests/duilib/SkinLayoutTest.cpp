#include "DuiTestSupport.h"

#include "ImportPatch.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace DuiLib;
using duitest::TestWindow;

namespace {

class SkinLayout : public testing::Test {
protected:
    void SetUp() override { duitest::UseTestSkins(); }
};

TEST_F(SkinLayout, SkinBecomesControlTreeWithAttributesDefaultsAndStyles) {
    TestWindow w(L"layout.xml");
    ASSERT_TRUE(w.Open());
    EXPECT_EQ(w.initCalls, 1);
    ASSERT_NE(w.Find(L"root"), nullptr);
    EXPECT_STREQ(w.Find(L"root")->GetClass(), L"VerticalLayout");
    EXPECT_EQ(w.Find(L"top")->GetText(), L"Top");
    EXPECT_EQ(w.Find(L"top")->GetUserData(), L"from-default");  // class default
    EXPECT_EQ(w.Find(L"top")->GetBorderSize().left, 2);       // named style
    EXPECT_EQ(w.Find(L"right")->GetUserData(), L"mine");       // own attribute wins
    EXPECT_EQ(w.Find(L"nothere"), nullptr);
    CControlUI* row = w.Find(L"row");
    EXPECT_EQ(w.GetPaintManager().FindSubControlByName(row, L"right"), w.Find(L"right"));
    EXPECT_EQ(w.GetPaintManager().FindSubControlByName(row, L"top"), nullptr);
    RECT window;
    GetWindowRect(w.GetHWND(), &window);
    EXPECT_EQ(window.right - window.left, 400);  // the skin's size
    EXPECT_EQ(window.bottom - window.top, 300);
}

TEST_F(SkinLayout, WindowInitArrivesOnceAfterCreation) {
    TestWindow w(L"layout.xml");
    ASSERT_TRUE(w.Open());
    SendMessageW(w.GetHWND(), WM_SIZE, 0, MAKELPARAM(400, 300));
    UpdateWindow(w.GetHWND());
    duitest::Pump();
    EXPECT_EQ(std::count(w.log.begin(), w.log.end(), L"windowinit:root"), 1);
}

TEST_F(SkinLayout, IncludedFilesBringFontsStylesAndControls) {
    TestWindow w(L"include_main.xml");
    ASSERT_TRUE(w.Open());
    EXPECT_EQ(w.Find(L"styled")->GetUserData(), L"styled");
    EXPECT_EQ(w.Find(L"styled")->GetPos().bottom - w.Find(L"styled")->GetPos().top, 25);
    ASSERT_NE(w.Find(L"included"), nullptr);
    EXPECT_EQ(w.GetPaintManager().GetDefaultTextColor(), 0xFF123456u);
    LOGFONTW lf{};
    ASSERT_TRUE(GetObjectW(w.GetPaintManager().GetFont(5), sizeof(lf), &lf));
    EXPECT_EQ(lf.lfHeight, -20);
}

TEST_F(SkinLayout, MissingSkinMakesNoWindowAndNoTree) {
    TestWindow w(L"absent.xml");
    EXPECT_EQ(w.Create(nullptr, L"", WS_POPUP, 0, 0, 0, 0, 0), nullptr);
    CDialogBuilder builder;
    EXPECT_EQ(builder.Create(L"absent.xml"), nullptr);
    EXPECT_FALSE(builder.HasMarkup());
}

TEST_F(SkinLayout, BuilderKeepsMarkupAndAsksTheCallbackFirst) {
    struct Callback : IDialogBuilderCallback {
        CControlUI* CreateControl(const wchar_t* name) noexcept override {
            asked.push_back(name);
            return wcscmp(name, L"Label") == 0 ? new CButtonUI : nullptr;
        }
        std::vector<std::wstring> asked;
    } callback;
    CDialogBuilder builder;
    std::unique_ptr<CControlUI> first(builder.Create(L"row.xml", &callback));
    ASSERT_TRUE(first);
    EXPECT_TRUE(builder.HasMarkup());
    EXPECT_EQ(callback.asked, (std::vector<std::wstring>{L"ListContainerElement", L"Label", L"Button"}));
    std::unique_ptr<CControlUI> second(builder.Create(&callback));
    ASSERT_TRUE(second);
    EXPECT_NE(first.get(), second.get());
    auto* container = static_cast<CContainerUI*>(second->GetInterface(L"Container"));
    ASSERT_NE(container, nullptr);
    EXPECT_STREQ(container->GetItemAt(0)->GetClass(), L"Button");  // made by the callback
}

TEST_F(SkinLayout, BuilderDeletesAControlItsContainerRefuses) {
    // A list takes only rows: the builder owns the refused control and deletes it.
    struct Tracked : CControlUI {
        explicit Tracked(int& deleted) noexcept : deleted_(deleted) {}
        ~Tracked() override { ++deleted_; }
        int& deleted_;
    };
    struct Callback : IDialogBuilderCallback {
        CControlUI* CreateControl(const wchar_t* name) noexcept override {
            return wcscmp(name, L"Tracked") == 0 ? new Tracked(deleted) : nullptr;
        }
        int deleted = 0;
    } callback;
    CDialogBuilder builder;
    std::unique_ptr<CControlUI> root(builder.Create(L"refused.xml", &callback));
    ASSERT_TRUE(root);
    auto* list = static_cast<CListUI*>(root->GetInterface(L"List"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(callback.deleted, 1);
    ASSERT_EQ(list->GetCount(), 1);
    EXPECT_EQ(list->GetItemAt(0)->GetName(), L"row");
}

// Skins a damaged archive may hold, as the fuzz run found them: one that
// includes itself at every level (it would take for ever) and one nested far
// deeper than any window (it would exhaust the stack). Both build, bounded.
TEST_F(SkinLayout, SelfIncludingAndDeeplyNestedSkinsBuildBoundedTrees) {
    testing_support::TempFolder folder;
    CPaintManagerUI::SetSkinPath(folder.path() + L"\\");
    std::string includes;
    for (int i = 0; i < 30; ++i) includes += "<Include source=\"self.xml\"/>";
    ASSERT_TRUE(testing_support::WriteFileBytes(folder.file(L"self.xml"),
                                                "<VerticalLayout><Label/>" + includes + "</VerticalLayout>"));
    std::string deep = "<Window>";
    for (int i = 0; i < 20000; ++i) deep += "<VerticalLayout>";
    deep += "<Label name=\"deepest\"/>";
    for (int i = 0; i < 20000; ++i) deep += "</VerticalLayout>";
    ASSERT_TRUE(testing_support::WriteFileBytes(folder.file(L"deep.xml"), deep + "</Window>"));

    CDialogBuilder selfBuilder;
    const std::unique_ptr<CControlUI> self(selfBuilder.Create(L"self.xml"));
    ASSERT_TRUE(self);
    // Its own label and one from each of the 64 files a build may include.
    EXPECT_EQ(static_cast<CContainerUI*>(self->GetInterface(L"Container"))->GetCount(), 65);

    CPaintManagerUI manager;
    CDialogBuilder deepBuilder;
    const std::unique_ptr<CControlUI> root(deepBuilder.Create(L"deep.xml", nullptr, &manager));
    ASSERT_TRUE(root);
    int levels = 1;
    for (auto* c = static_cast<CContainerUI*>(root->GetInterface(L"Container")); c && c->GetCount() > 0;
         c = static_cast<CContainerUI*>(c->GetItemAt(0)->GetInterface(L"Container"))) {
        ++levels;
    }
    EXPECT_EQ(levels, 64);
    EXPECT_EQ(manager.FindSubControlByName(root.get(), L"deepest"), nullptr);
}

// The bounds of one build (duilib/README.md): a skin with as many fonts,
// styles, class defaults or controls as a build takes builds; one more of
// any fails the build, like a damaged skin. Included files are read up to
// 4 MB in all; an include past that is skipped like a missing one.
TEST_F(SkinLayout, SkinsPastTheBoundsOfABuildFailToBuild) {
    testing_support::TempFolder folder;
    CPaintManagerUI::SetSkinPath(folder.path() + L"\\");
    struct Case {
        const char* what;
        const char* element;  // %d: its number
        bool control;         // inside the root layout, which counts as one
        int most;
    };
    const Case cases[] = {
        {"fonts", "<Font id=\"%d\" name=\"Liberation Sans\" size=\"12\"/>", false, 256},
        {"styles", "<Style name=\"s%d\" value=\"height=&quot;1&quot;\"/>", false, 1024},
        {"class defaults", "<Default class=\"C%d\" value=\"height=&quot;1&quot;\"/>", false, 256},
        {"controls", "<Control height=\"1\"/>", true, 9999},
    };
    for (const Case& c : cases) {
        for (const int count : {c.most, c.most + 1}) {
            SCOPED_TRACE(testing::Message() << c.what << " " << count);
            std::string elements;
            for (int i = 0; i < count; ++i) {
                char element[128];
                snprintf(element, sizeof(element), c.element, i);
                elements += element;
            }
            const std::string skin = "<Window>" + (c.control ? std::string() : elements) +
                                     "<VerticalLayout>" + (c.control ? elements : std::string()) +
                                     "</VerticalLayout></Window>";
            ASSERT_TRUE(testing_support::WriteFileBytes(folder.file(L"bounds.xml"), skin));
            CPaintManagerUI manager;
            CDialogBuilder builder;
            const std::unique_ptr<CControlUI> root(builder.Create(L"bounds.xml", nullptr, &manager));
            EXPECT_EQ(root != nullptr, count == c.most);
        }
    }

    const std::string head = "<Window><Style name=\"big\" value=\"userdata=&quot;from big&quot;\"/><!--";
    const std::string tail = "--></Window>";
    ASSERT_TRUE(testing_support::WriteFileBytes(
        folder.file(L"main.xml"), "<Window><Include source=\"big.xml\"/><Control name=\"c\" style=\"big\"/></Window>"));
    for (const size_t size : {size_t(4) << 20, (size_t(4) << 20) + 1}) {
        SCOPED_TRACE(testing::Message() << "include of " << size << " bytes");
        ASSERT_TRUE(testing_support::WriteFileBytes(
            folder.file(L"big.xml"), head + std::string(size - head.size() - tail.size(), ' ') + tail));
        CPaintManagerUI manager;
        CDialogBuilder builder;
        const std::unique_ptr<CControlUI> root(builder.Create(L"main.xml", nullptr, &manager));
        ASSERT_TRUE(root);
        EXPECT_EQ(root->GetUserData(), size == (size_t(4) << 20) ? L"from big" : L"");
    }
}

// The attribute work of one build (duilib/BuildBudget.h): 65,536 pairs and
// 4,194,304 characters of values, over every path that reads or applies a
// list. A skin asking exactly that much builds; one pair or character more
// fails the build with one log line, and what the failed build declared is
// not kept.
TEST_F(SkinLayout, SkinsAskingMoreAttributeWorkThanABuildTakesFailToBuild) {
    testing_support::TempFolder folder;
    CPaintManagerUI::SetSkinPath(folder.path() + L"\\");
    CPaintManagerUI::SetLogFile(folder.file(L"log.txt").c_str());
    const auto pairs = [](int count) {
        std::string list;
        for (int i = 0; i < count; ++i) list += "userdata=&quot;p&quot; ";
        return list;
    };
    const std::string text(4096, 't');
    const auto repeat = [](const std::string& element, int count) {
        std::string all;
        for (int i = 0; i < count; ++i) all += element;
        return all;
    };
    struct Case {
        const char* what;
        std::string declarations;  // before the root layout
        std::string element;       // inside it, `most` of them fit the budget
        int most;
    };
    const Case cases[] = {
        // 64 pairs read, then 64 for each control: 64 * 1024.
        {"a style", "<Style name=\"s\" value=\"" + pairs(64) + "\"/>", "<Control style=\"s\"/>", 1023},
        {"a class default", "<Default class=\"Control\" value=\"" + pairs(64) + "\"/>", "<Control/>", 1023},
        // 63 read, then each layout's own attribute and its bar's 63.
        {"the scroll bar default", "<Default class=\"ScrollBar\" value=\"" + pairs(63) + "\"/>",
         "<VerticalLayout vscrollbar=\"true\"/>", 1023},
        // 4,096 characters read, then 4,096 for each control.
        {"a style's text", "<Style name=\"s\" value=\"text=&quot;" + text + "&quot;\"/>", "<Control style=\"s\"/>",
         1023},
        {"own texts", "", "<Control text=\"" + text + "\"/>", 1024},
    };
    for (const Case& c : cases) {
        for (const int count : {c.most, c.most + 1}) {
            SCOPED_TRACE(testing::Message() << c.what << ", " << count << " controls");
            DeleteFileW(folder.file(L"log.txt").c_str());
            ASSERT_TRUE(testing_support::WriteFileBytes(
                folder.file(L"work.xml"), "<Window>" + c.declarations + "<VerticalLayout>" + repeat(c.element, count) +
                                              "</VerticalLayout></Window>"));
            CPaintManagerUI manager;
            CDialogBuilder builder;
            const std::unique_ptr<CControlUI> root(builder.Create(L"work.xml", nullptr, &manager));
            const bool fits = count == c.most;
            EXPECT_EQ(root != nullptr, fits);
            EXPECT_EQ(manager.GetStyle(L"s") != nullptr || manager.GetDefaultAttributeList(L"Control") != nullptr ||
                          manager.GetDefaultAttributeList(L"ScrollBar") != nullptr,
                      fits && !c.declarations.empty());
            const std::string log = testing_support::ReadFileBytes(folder.file(L"log.txt"));
            EXPECT_EQ(testing_support::CountOf(log, "\n"), fits ? 0u : 1u) << log;
        }
    }
}

// The library's heap gives out `left` more bytes, then fails requests that
// do not fit, as when the process runs out of memory.
size_t g_heapLeft = 0;
using MallocProc = void*(__cdecl*)(size_t);
using ReallocProc = void*(__cdecl*)(void*, size_t);
MallocProc g_realMalloc = nullptr;
ReallocProc g_realRealloc = nullptr;

void* __cdecl ScarceMalloc(size_t size) {
    if (size > g_heapLeft) return nullptr;
    g_heapLeft -= size;
    return g_realMalloc(size);
}
void* __cdecl ScarceRealloc(void* block, size_t size) {
    if (size > g_heapLeft) return nullptr;
    g_heapLeft -= size;
    return g_realRealloc(block, size);
}

// Each control copying a style's long text once ran the heap dry: every
// copy that failed wrote a log line and the build handed out the tree with
// the controls' texts missing. It fails as a whole now, with one line.
TEST_F(SkinLayout, ABuildThatRunsOutOfMemoryFailsAsAWhole) {
    testing_support::TempFolder folder;
    CPaintManagerUI::SetSkinPath(folder.path() + L"\\");
    CPaintManagerUI::SetLogFile(folder.file(L"log.txt").c_str());
    std::string skin = "<Window><Style name=\"s\" value=\"text=&quot;" + std::string(100000, 't') +
                       "&quot;\"/><VerticalLayout>";
    for (int i = 0; i < 30; ++i) skin += "<Label style=\"s\"/>";
    ASSERT_TRUE(testing_support::WriteFileBytes(folder.file(L"heavy.xml"), skin + "</VerticalLayout></Window>"));
    CDialogBuilder builder;
    CPaintManagerUI manager;
    g_realMalloc = reinterpret_cast<MallocProc>(testing_support::SystemFunction(L"msvcrt.dll", "malloc"));
    g_realRealloc = reinterpret_cast<ReallocProc>(testing_support::SystemFunction(L"msvcrt.dll", "realloc"));
    std::unique_ptr<CControlUI> root;
    {
        g_heapLeft = 3u << 20;  // the file, its markup and a few of the 200 KB copies
        const testing_support::ImportPatch malloc(L"duikitu.dll", reinterpret_cast<void*>(g_realMalloc),
                                                  reinterpret_cast<void*>(&ScarceMalloc));
        const testing_support::ImportPatch realloc(L"duikitu.dll", reinterpret_cast<void*>(g_realRealloc),
                                                   reinterpret_cast<void*>(&ScarceRealloc));
        ASSERT_TRUE(malloc.Patched());
        root.reset(builder.Create(L"heavy.xml", nullptr, &manager));
        EXPECT_LT(g_heapLeft, 200000u);  // the heap did run dry
    }
    EXPECT_EQ(root, nullptr);
    EXPECT_EQ(manager.GetStyle(L"s"), nullptr);
    const std::string log = testing_support::ReadFileBytes(folder.file(L"log.txt"));
    EXPECT_EQ(testing_support::CountOf(log, "\n"), 1u) << log;
    EXPECT_EQ(testing_support::CountOf(log, "could not be built: CControlUI::SetText failed"), 1u) << log;
    // With memory enough, the same skin builds.
    root.reset(builder.Create(nullptr, &manager));
    ASSERT_NE(root, nullptr);
    const auto* layout = static_cast<CContainerUI*>(root->GetInterface(L"Container"));
    ASSERT_EQ(layout->GetCount(), 30);
    EXPECT_EQ(layout->GetItemAt(29)->GetText().size(), 100000u);
}

using CreateFontProc = HFONT(WINAPI*)(int, int, int, int, int, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD,
                                      LPCWSTR);
CreateFontProc g_realCreateFont = nullptr;
int g_fontsMade = 0;

HFONT WINAPI CountingCreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                                DWORD underline, DWORD strikeOut, DWORD charset, DWORD precision, DWORD clip,
                                DWORD quality, DWORD pitch, LPCWSTR face) {
    ++g_fontsMade;
    return g_realCreateFont(height, width, escapement, orientation, weight, italic, underline, strikeOut, charset,
                            precision, clip, quality, pitch, face);
}

// Fonts of a skin are made once each when the window is built: with a
// window set, adding one font once made all of them again.
TEST_F(SkinLayout, EachFontIsMadeOnce) {
    testing_support::TempFolder folder;
    CPaintManagerUI::SetSkinPath(folder.path() + L"\\");
    std::string skin = "<Window size=\"40,40\">";
    for (int i = 0; i < 100; ++i) skin += "<Font id=\"" + std::to_string(i) + "\" name=\"Liberation Sans\" size=\"12\"/>";
    ASSERT_TRUE(testing_support::WriteFileBytes(folder.file(L"fonts.xml"), skin + "<Label text=\"a\"/></Window>"));
    g_realCreateFont = reinterpret_cast<CreateFontProc>(testing_support::SystemFunction(L"gdi32.dll", "CreateFontW"));
    g_fontsMade = 0;
    const testing_support::ImportPatch patch(L"duikitu.dll", reinterpret_cast<void*>(g_realCreateFont),
                                             reinterpret_cast<void*>(&CountingCreateFont));
    ASSERT_TRUE(patch.Patched());
    TestWindow w(L"fonts.xml");
    ASSERT_TRUE(w.Open());
    EXPECT_EQ(g_fontsMade, 100);
}

struct Expected {
    const wchar_t* name;
    RECT at96;
};

// Window 400 x 300, inset 10, child padding 6: "top" 40 high, "bottom" 30
// high with 20 left padding; the row takes the rest (280 - 82 = 198). In the
// row, "left" is 100 wide and "right" 60 with padding 0,6,6,6 and 4 between:
// the spring gets 380 - 174 = 206. Even numbers keep 144 DPI exact.
const Expected kLayout[] = {
    {L"top", {10, 10, 390, 50}},
    {L"row", {10, 56, 390, 254}},
    {L"left", {10, 56, 110, 254}},
    {L"spring", {114, 56, 320, 254}},
    {L"right", {324, 62, 384, 248}},
    {L"bottom", {30, 260, 390, 290}},
    {L"floater", {300, 6, 380, 26}},
};

TEST_F(SkinLayout, PositionsFollowFixedStretchPaddingInsetAndFloat) {
    TestWindow w(L"layout.xml");
    ASSERT_TRUE(w.Open());
    for (const auto& e : kLayout) {
        const RECT& rc = w.Find(e.name)->GetPos();
        EXPECT_EQ(rc.left, e.at96.left) << testing::PrintToString(std::wstring(e.name));
        EXPECT_EQ(rc.top, e.at96.top) << testing::PrintToString(std::wstring(e.name));
        EXPECT_EQ(rc.right, e.at96.right) << testing::PrintToString(std::wstring(e.name));
        EXPECT_EQ(rc.bottom, e.at96.bottom) << testing::PrintToString(std::wstring(e.name));
    }
}

TEST_F(SkinLayout, PositionsScaleAt144Dpi) {
    CPaintManagerUI::SetAllDPI(144);
    TestWindow w(L"layout.xml");
    ASSERT_TRUE(w.Open());
    RECT window;
    GetWindowRect(w.GetHWND(), &window);
    EXPECT_EQ(window.right - window.left, 600);
    EXPECT_EQ(window.bottom - window.top, 450);
    for (const auto& e : kLayout) {
        const RECT& rc = w.Find(e.name)->GetPos();
        EXPECT_EQ(rc.left, e.at96.left * 3 / 2) << testing::PrintToString(std::wstring(e.name));
        EXPECT_EQ(rc.top, e.at96.top * 3 / 2) << testing::PrintToString(std::wstring(e.name));
        EXPECT_EQ(rc.right, e.at96.right * 3 / 2) << testing::PrintToString(std::wstring(e.name));
        EXPECT_EQ(rc.bottom, e.at96.bottom * 3 / 2) << testing::PrintToString(std::wstring(e.name));
    }
    LOGFONTW lf{};
    ASSERT_TRUE(GetObjectW(w.GetPaintManager().GetFont(0), sizeof(lf), &lf));
    EXPECT_EQ(lf.lfHeight, -20);  // 13 px at 96 DPI
}

TEST(Dpi, ScalesAndScalesBack) {
    struct Case {
        int dpi, value, scaled;
    };
    const Case cases[] = {{96, 10, 10}, {120, 10, 13}, {144, 10, 15}, {192, 10, 20}, {144, 35, 53}, {192, 7, 14}};
    for (const auto& c : cases) {
        CDPI dpi;
        dpi.SetDPI(c.dpi);
        EXPECT_EQ(dpi.Scale(c.value), c.scaled) << c.dpi;
        EXPECT_EQ(dpi.ScaleBack(c.scaled), c.value) << c.dpi;
        EXPECT_EQ(dpi.GetScale(), c.dpi * 100 / 96);
    }
    EXPECT_EQ(CDPI::GetMainMonitorDPI(), 96);
}

}  // namespace

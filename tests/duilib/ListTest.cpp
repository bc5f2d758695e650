/*
 * Tests a list control whose rows are built from row.xml inside the controls.xml test window. The
 * fixture opens the window, finds the list and clears the notification log, and AddRow lays out
 * each new row so it can be clicked at once. The cases cover adding, selecting, clicking and
 * removing rows, rows removed while their own click is still being handled, wheel scrolling, and a
 * queued notification whose sender is removed before it arrives.
 */
#include "DuiTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace DuiLib;
using duitest::Click;
using duitest::TestWindow;

namespace {

class ListRows : public testing::Test {
protected:
    void SetUp() override {
        duitest::UseTestSkins();
        ASSERT_TRUE(w.Open());
        list = w.Find<CListUI>(L"list", L"List");
        ASSERT_NE(list, nullptr);
        // Clearing the log drops whatever opening the window produced, so exact log comparisons
        // see only the test's own notifications.
        w.log.clear();
    }
    CControlUI* AddRow(const std::wstring& data) {
        // Building the row with the window's paint manager lets FindSubControlByName reach its
        // children, and UpdateLayout gives it a place on screen before any click.
        CControlUI* row = builder.Create(L"row.xml", nullptr, &w.GetPaintManager());
        row->SetUserData(data);
        // EXPECT rather than ASSERT, since gtest's ASSERT needs a function returning void.
        EXPECT_TRUE(list->Add(row));
        w.GetPaintManager().UpdateLayout();
        return row;
    }
    TestWindow w{L"controls.xml"};
    CDialogBuilder builder;
    CListUI* list = nullptr;
};

TEST_F(ListRows, AddSelectClickAndRemove) {
    CControlUI* a = AddRow(L"a");
    CControlUI* b = AddRow(L"b");
    EXPECT_EQ(list->GetCount(), 2);
    EXPECT_EQ(list->GetItemIndex(b), 1);
    EXPECT_EQ(list->GetCurSel(), -1);
    Click(w.GetHWND(), w.GetPaintManager().FindSubControlByName(b, L"rowText"));
    EXPECT_EQ(list->GetCurSel(), 1);
    // Selection is notified before the click, in this order.
    EXPECT_EQ(w.log, (std::vector<std::wstring>{L"itemselect:list", L"itemclick:row"}));
    const auto notARow = std::make_unique<CButtonUI>();
    EXPECT_FALSE(list->Add(notARow.get()));  // only rows are accepted
    EXPECT_EQ(list->GetCount(), 2);
    EXPECT_TRUE(list->Remove(a));
    EXPECT_EQ(list->GetCount(), 1);
    // Removing row 0 moves "b" from index 1 to 0, and the selection follows it from 1 to 0.
    EXPECT_EQ(list->GetCurSel(), 0);  // the selection moves with its row
    list->RemoveAll();
    EXPECT_EQ(list->GetCount(), 0);
    EXPECT_EQ(list->GetCurSel(), -1);
}

TEST_F(ListRows, RowRemovedInsideItsButtonsOwnClick) {
    CControlUI* a = AddRow(L"a");
    AddRow(L"b");
    // The handler removes the button's parent row while that button's own click is still being
    // dispatched.
    w.onNotify = [&](TNotifyUI& msg) {
        if (msg.sType == DUI_MSGTYPE_CLICK && msg.pSender->GetName() == L"btnCloseItem") {
            EXPECT_TRUE(list->Remove(msg.pSender->GetParent()));
        }
    };
    Click(w.GetHWND(), w.GetPaintManager().FindSubControlByName(a, L"btnCloseItem"));
    EXPECT_EQ(list->GetCount(), 1);
    EXPECT_EQ(list->GetItemAt(0)->GetUserData(), L"b");
    // No hot control may be left pointing into the removed row.
    EXPECT_EQ(w.GetPaintManager().GetHotControl(), nullptr);
    // The window keeps working afterwards.
    Click(w.GetHWND(), w.Find(L"btnA"));
    EXPECT_EQ(w.log.back(), L"click:btnA");
}

// A row that draws itself and reports a click of its own, as batch rows do,
// and goes on using itself after the notification returned.
struct SelfReportingRow : CListElementUI {
    explicit SelfReportingRow(bool& destroyed) : destroyed_(destroyed) { SetFixedHeight(30); }
    ~SelfReportingRow() noexcept override { destroyed_ = true; }
    void DoEvent(TEventUI& e) noexcept override {
        if (e.Type == UIEVENT_BUTTONUP) {
            // The handler may remove this row inside SendNotify; the next line records whether the
            // destructor has already run by then.
            GetManager()->SendNotify(this, L"clickbottom_deletebtn");
            aliveAfterNotify = !destroyed_;
            Invalidate();
            return;
        }
        CListElementUI::DoEvent(e);
    }
    bool& destroyed_;
    // Static, so it stays readable after the row is destroyed.
    static inline bool aliveAfterNotify = false;
};

TEST_F(ListRows, RowDeletingItselfFromItsOwnEventLivesUntilTheEventEnds) {
    bool destroyed = false;
    // The destructor sets `destroyed`, which shows when the list actually frees the row.
    auto* row = new SelfReportingRow(destroyed);
    ASSERT_TRUE(list->Add(row));
    w.GetPaintManager().UpdateLayout();
    w.onNotify = [&](TNotifyUI& msg) {
        if (msg.sType == L"clickbottom_deletebtn") {
            EXPECT_TRUE(list->Remove(msg.pSender));
        }
    };
    Click(w.GetHWND(), row);
    EXPECT_TRUE(SelfReportingRow::aliveAfterNotify);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(list->GetCount(), 0);
}

TEST_F(ListRows, TallContentScrollsWithTheWheel) {
    for (int i = 0; i < 10; ++i) AddRow(std::to_wstring(i));
    // 10 rows of 30 in a list 100 high.
    EXPECT_EQ(list->GetScrollRange(), 200);
    CControlUI* first = list->GetItemAt(0);
    const LONG top = first->GetPos().top;
    POINT pt = duitest::Centre(list);
    ClientToScreen(w.GetHWND(), &pt);
    // WM_MOUSEWHEEL carries screen coordinates, hence ClientToScreen; one notch down moves 48
    // pixels.
    SendMessageW(w.GetHWND(), WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), MAKELPARAM(pt.x, pt.y));
    EXPECT_EQ(list->GetScrollPos(), 48);
    EXPECT_EQ(first->GetPos().top, top - 48);
    list->SetScrollPos(1000);
    // 1000 is clamped to the range, 200.
    EXPECT_EQ(list->GetScrollPos(), 200);
    EXPECT_TRUE(list->SelectItem(0));
    EXPECT_EQ(list->GetScrollPos(), 0);  // the selected row is brought into view
}

TEST_F(ListRows, AsyncNotificationArrivesLaterAndOutlivesItsSender) {
    CControlUI* a = AddRow(L"a");
    // The final true queues the notification, so the log stays empty until messages are pumped.
    w.GetPaintManager().SendNotify(a, L"later", 0, 0, true);
    EXPECT_TRUE(w.log.empty());
    std::wstring seenName, seenData;
    w.onNotify = [&](TNotifyUI& msg) {
        seenName = msg.pSender->GetName();
        seenData = msg.pSender->GetUserData();
    };
    // Delivery must still see the sender's name "row" and data "a".
    list->RemoveAll();  // the sender is gone before delivery
    duitest::Pump();
    EXPECT_EQ(w.log, (std::vector<std::wstring>{L"later:row"}));
    EXPECT_EQ(seenName, L"row");
    EXPECT_EQ(seenData, L"a");
}

}  // namespace

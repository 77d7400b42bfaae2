// The settlement search window headless on the demo town: the object search shown in
// the work area through the windows manager, the settlement tab active, on the driven
// clock, with the real selected-objects manager. The town's kinds, in view order:
// cities (1 name), urban villages (2), villages (3: two "Sosnivka" and "Hlynne"), towns (0).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gnx/btree_index.h"
#include "gnx/message.h"
#include "gnx/stream.h"
#include "gnxforms/grid_notify.h"
#include "gnxgeo/layer_view.h"
#include "gnxgeo/settlement.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/utf16.h"
#include "search_fixture.h"
#include "shell/container_app.h"
#include "shell/windows_manager.h"

namespace qrl::searchtest {
namespace {

using gnx::CQuorlanFindSettlementWnd;

// Restores a saved kind and row into the object search, then drives the settlement window by
// messages, notifications and typed text, and reads the result back from its list, name edit and
// selected sets. Show starts each case and returns the window; Type and Notify then act on that
// same window, found again through the settlement tool. Time passes only through Tick, so delayed
// work runs at a known moment. TearDown stops the search before the base fixture takes the rest
// apart.
class SettlementWndTest : public SearchTest {
 protected:
  // The object search with the settlement tab and the saved kind and row; the tree and
  // the list fill once the clock passes the delay.
  CQuorlanFindSettlementWnd* Show(int32_t kind, int32_t row) {
    gnx::CStream state;
    // The order matters: the kind and the row are the second and third number, so Show(3, 1)
    // stores 0, 3, 1, -1, -1.
    for (int32_t v : {0, kind, row, -1, -1}) state.WriteI32(v);
    // Writing has left the position after the last number; loading reads from the current
    // position, so it must go back to the start.
    state.Seek(0);
    FindTool()->LoadState(&state);
    int64_t result = 0;
    EXPECT_TRUE(m_App->GetWindowsManager()->RunMessage(u"RunUtility", m_Top.Get(), &result, Whole(FindTool())));
    platform::PumpMessages();
    Tick(10);
    return SettlementTool()->GetSettlementWnd();
  }
  static void Tick(DWORD ms) {
    // The clock moves first, then the queue is pumped: a timer that has just come due is delivered
    // before Tick returns.
    platform::AdvanceClock(ms);
    platform::PumpMessages();
  }
  void TearDown() override {
    if (m_Client && FindTool()->GetFindWnd()->IsValidWindow()) {
      int64_t result = 0;
      m_App->GetWindowsManager()->RunMessage(u"StopUtility", m_Top.Get(), &result, Whole(FindTool()), 0, 1);
    }
    SearchTest::TearDown();
  }
  static std::string Text(gnx::CWindow* window) {
    gnx::CString text;
    window->GetTitle(text);
    return text.GetBuffer() ? platform::ToUtf8(text.GetBuffer()) : "";
  }
  static std::string NameOf(gnx::CAnyObject* object) {
    auto* s = dynamic_cast<gnx::CSettlement*>(object);
    return s && s->GetName().GetBuffer() ? platform::ToUtf8(s->GetName().GetBuffer()) : "";
  }
  // Answers the row when exactly one is selected, -1 for none and -2 for several. Rows 1 and 2
  // together give -2, so a check for row 1 fails on a multiple selection too.
  static int32_t SelectedRow(gnx::CGridCtrl* list) {
    std::vector<int32_t> rows;
    for (int32_t r = 0; r < list->GetRowCount(); ++r)
      if (list->IsRowSelected(r)) rows.push_back(r);
    return rows.size() == 1 ? rows[0] : rows.empty() ? -1 : -2;
  }
  // Sends the notification as the list would. SendMessageW returns after the window has handled
  // it, so the structure can live on the stack, and the window's own answer comes back to the
  // case.
  LRESULT Notify(UINT code, int32_t row, uint32_t state = 0, uint32_t cause = 1) {
    CQuorlanFindSettlementWnd* wnd = SettlementTool()->GetSettlementWnd();
    gnx::GRID_NOTIFY nm;
    nm.hdr.hwndFrom = wnd->GetList()->GetHandle();
    nm.hdr.idFrom = CQuorlanFindSettlementWnd::kListID;
    nm.hdr.code = code;
    nm.iRow = row;
    nm.iColumn = 0;
    nm.state = state;
    nm.flags = cause;
    return wnd->SendMessageW(WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
  }
  gnx::CAnyObject* CurSel() {
    int64_t result = 0;
    EXPECT_TRUE(SettlementTool()->RunMessage(u"GetCurSel", nullptr, &result));
    return reinterpret_cast<gnx::CAnyObject*>(static_cast<intptr_t>(result));
  }
  // The handler is called directly, so the selection can be checked as soon as Type returns,
  // without pumping messages.
  void Type(const char16_t* text) {
    CQuorlanFindSettlementWnd* wnd = SettlementTool()->GetSettlementWnd();
    wnd->GetNameEdit()->SetText(text);
    wnd->OnNameChanged();
  }
  gnx::CLayerView* Kind(const char16_t* name) {
    return SettlementTool()->GetSettlementsView()->FindSublayer(name, false);
  }
};

TEST_F(SettlementWndTest, TheSavedKindAndRowAreRestoredAsIfTheUserChoseThem) {
  ShowMapView(TownMapView(1));  // the region: a settlement restricts its address search
  CQuorlanFindSettlementWnd* wnd = Show(3, 1);  // villages, the second row
  gnx::CTreeCtrl* tree = wnd->GetKindTree();
  EXPECT_EQ(tree->GetCount(), 5u) << "the whole layer and its four kinds";
  EXPECT_EQ(wnd->GetKindView(), Kind(u"village"));
  EXPECT_EQ(wnd->GetList()->GetRowCount(), 3);
  // By name the villages stand as Hlynne, Sosnivka, Sosnivka, so row 1 is the first Sosnivka.
  EXPECT_EQ(SelectedRow(wnd->GetList()), 1);
  gnx::CAnyObject* chosen = wnd->GetSettlement(1);
  EXPECT_EQ(NameOf(chosen), "Sosnivka");
  gnx::CString inscription;
  chosen->GetInscription(inscription);
  EXPECT_EQ(Text(wnd->GetNameEdit()), platform::ToUtf8(inscription.GetBuffer()));
  EXPECT_TRUE(wnd->GetNameEdit()->IsEnabled());
  EXPECT_EQ(AddressTool()->GetSettlement(), chosen) << "the address search follows the settlement";
  EXPECT_EQ(CurSel(), chosen);
  bool current = false;
  for (const auto& m : m_Top->log)
    if (m.name == u"SetCurrentObject" && reinterpret_cast<gnx::CAnyObject*>(static_cast<intptr_t>(m.p[0])) == chosen)
      current = true;
  EXPECT_TRUE(current);
}

TEST_F(SettlementWndTest, ASavedKindPastTheSublayersLeavesTheListEmptyUntilAKindIsChosen) {
  // The tree has five entries, numbered 0 to 4, so a saved 9 matches none and no row is restored
  // either.
  CQuorlanFindSettlementWnd* wnd = Show(9, 2);
  EXPECT_EQ(wnd->GetKindTree()->GetSelectedItem(), nullptr);
  EXPECT_EQ(wnd->GetKindView(), nullptr);
  EXPECT_EQ(wnd->GetList()->GetRowCount(), 0);
  EXPECT_FALSE(wnd->GetNameEdit()->IsEnabled());
  EXPECT_EQ(CurSel(), nullptr) << "no index is bound: no current selection";
  Type(u"Sos");  // no index: typing does nothing
  EXPECT_EQ(SelectedRow(wnd->GetList()), -1);

  gnx::CTreeCtrl* tree = wnd->GetKindTree();
  // The root is the whole layer, kind 0, whose list joins the kinds: 1 + 2 + 3 + 0 = 6 rows.
  ASSERT_TRUE(tree->SelectItem(tree->GetRootItem()));
  platform::PumpMessages();
  EXPECT_EQ(wnd->GetKindIndex(), 0);
  EXPECT_EQ(wnd->GetKindView(), SettlementTool()->GetSettlementsView());
  EXPECT_EQ(wnd->GetList()->GetRowCount(), 6);
  EXPECT_TRUE(wnd->GetNameEdit()->IsEnabled());
  EXPECT_NE(SettlementTool()->GetSettlementsView()->GetLayer()->GetIndex(u"m_Name"), nullptr);
}

TEST_F(SettlementWndTest, TypingSelectsTheFirstSettlementNotLessThanTheTrimmedText) {
  CQuorlanFindSettlementWnd* wnd = Show(0, 0);
  struct Case {
    const char16_t* typed;
    const char* name;
  };
  for (const Case& c :
       {Case{u"Sos", "Sosnivka"}, Case{u"  sos ", "Sosnivka"}, Case{u"Hl", "Hlynne"}, Case{u"Zo", "Zoriane"}}) {
    Type(c.typed);
    const int32_t row = SelectedRow(wnd->GetList());
    // Without a single selected row the number is negative, and the case stops before it is used
    // as a row.
    ASSERT_GE(row, 0) << platform::ToUtf8(c.typed);
    EXPECT_EQ(NameOf(wnd->GetSettlement(row)), c.name) << platform::ToUtf8(c.typed);
    EXPECT_EQ(Text(wnd->GetNameEdit()), platform::ToUtf8(c.typed)) << "typing does not rewrite the edit";
  }
  // Of the two "Sosnivka", the first in the index.
  Type(u"Sos");
  const int32_t row = SelectedRow(wnd->GetList());
  // A row before it with the same name would mean the search had stopped past the lower bound.
  EXPECT_TRUE(row == 0 || NameOf(wnd->GetSettlement(row - 1)) != "Sosnivka");
}

TEST_F(SettlementWndTest, UntickingInAKindRemovesFromEveryLayerTickingAddsToTheKindOnly) {
  CQuorlanFindSettlementWnd* wnd = Show(3, 0);  // villages
  gnx::CTable* whole = SettlementTool()->GetSettlementsView()->GetLayer();
  gnx::CTable* villages = Kind(u"village")->GetLayer();
  gnx::CAnyObject* settlement = wnd->GetSettlement(2);
  ASSERT_NE(settlement, nullptr);
  ASSERT_NE(FindTool()->GetQueryUtility(), nullptr);
  EXPECT_EQ(Notify(gnx::GRIDN_SELECTIONTOGGLED, 2, 1), 1);
  EXPECT_EQ(m_Manager->GetCount(villages), 1u);
  EXPECT_EQ(m_Manager->GetCount(whole), 0u) << "a tick adds to the chosen kind only";

  // The tick left this set empty, so the settlement is put there by hand; otherwise its zero count
  // after unticking would prove nothing.
  ASSERT_TRUE(m_Manager->AppendItem(whole, settlement, false, 0, false));
  ASSERT_EQ(m_Manager->GetCount(whole), 1u);
  Notify(gnx::GRIDN_SELECTIONTOGGLED, 2, 0);
  EXPECT_EQ(m_Manager->GetCount(whole), 0u);
  EXPECT_EQ(m_Manager->GetCount(villages), 0u);
}

TEST_F(SettlementWndTest, FocusingTheNameSelectsItsWholeText50msLater) {
  CQuorlanFindSettlementWnd* wnd = Show(0, 0);
  wnd->GetNameEdit()->SetText(u"Hlynne");
  wnd->GetNameEdit()->SetSelection(6, 6);
  wnd->OnNameSetFocus();
  // 40 ms leave the caret at 6, the end of the word; 10 more reach the 50 ms and select 0 to 6.
  Tick(40);
  int32_t start = 0, end = 0;
  wnd->GetNameEdit()->GetSelection(&start, &end);
  EXPECT_EQ(start, 6);
  Tick(10);
  wnd->GetNameEdit()->GetSelection(&start, &end);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 6);
}

}  // namespace
}  // namespace qrl::searchtest

// Dock bars: the entry list under docking, re-docking, removing and a saved state, the
// row layout of horizontal and vertical dock bars, and the lost deferral batch.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "frames/frame_fixture.h"
#include "gnxforms/dock_bar.h"
#include "gnxforms/dock_context.h"
#include "gnxforms/dock_state.h"
#include "gnxsys/message_record.h"

namespace {

using gnx::CControlBar;
using gnx::CDockBar;
using gnx::CPtr;
using gnx::CRect;
using frametest::CTestBar;

// The ids double as control ids: List reads them back with GetDlgCtrlID, and a placeholder for bar
// A is stored as 0x10000 | 101 and printed as p101.
constexpr uint32_t kA = 101, kB = 102;

// A bar that loses the layout's deferral batch when asked.
class CFailingBar : public CTestBar {
 public:
  // The batch is ended before its handle is cleared, so it is not leaked. The base class then
  // works with a null handle, just as after a DeferWindowPos that failed. The check on the handle
  // makes this a no-op in a pass without a batch.
  uint32_t RecalcDelayShow(gnx::TSizeParentParams* layout) override {
    if (m_FailDeferral && layout->m_Deferral) {
      ::EndDeferWindowPos(layout->m_Deferral);
      layout->m_Deferral = 0;
    }
    return CTestBar::RecalcDelayShow(layout);
  }
  bool m_FailDeferral = false;
};

// The members are public because the table's lambdas reach them through a DockBarTest reference,
// which a derived test class may not do with protected members.
class DockBarTest : public frametest::FrameTest {
 public:
  void SetUp() override {
    FrameTest::SetUp();
    // The four sides as the frame's docking would make them.
    const struct {
      uint32_t id, style;
    } sides[] = {{0xE81B, CControlBar::BarTop}, {0xE81E, CControlBar::BarBottom},
                 {0xE81C, CControlBar::BarLeft}, {0xE81D, CControlBar::BarRight}};
    for (const auto& side : sides) {
      CPtr<CDockBar> dock(new CDockBar(false));
      ASSERT_TRUE(dock->Create(m_Frame.Get(), side.style | 0x56000000, side.id));
      // Top() and Left() pick their bars by position, 0 and 2, so the order of the sides table
      // matters. The pointers are borrowed: the local hold ends with each turn of the loop, and
      // they are good only while the dock bars live.
      m_Docks.push_back(dock.Get());
    }
    m_A = AddDockable(kA, 40, 20);
    m_B = AddDockable(kB, 50, 20);
  }
  void TearDown() override {
    // The floating frame may already be gone, because re-docking its last bar destroys it.
    // Resetting the pointer lets SetUp run again on the same fixture.
    if (m_Floater && m_Floater->IsValidWindow()) m_Floater->DestroyWindow();
    m_Floater = nullptr;
    FrameTest::TearDown();
  }
  CTestBar* AddDockable(uint32_t id, int cx, int cy) {
    // Every id other than kA gets the title B, and List prints such a bar as B too. The column
    // test, which adds bars 103 and 104, therefore compares entries instead of text.
    CTestBar* bar = AddBar(CControlBar::BarTop, static_cast<int>(id), cx, cy);
    ::SetWindowTextW(bar->GetHandle(), id == kA ? u"A" : u"B");
    bar->EnableDocking(0xF000);
    return bar;
  }
  CDockBar* Top() { return m_Docks[0]; }
  CDockBar* Left() { return m_Docks[2]; }
  // The list as text: 0 row break, A or B a bar, pN a placeholder of id N.
  static std::string List(CDockBar* dock) {
    std::string out;
    for (uint32_t i = 0; i < dock->GetEntryCount(); ++i) {
      const gnx::TDockEntry entry = dock->GetEntry(i);
      if (!out.empty()) out += ' ';
      // The order of the questions matters: EntryBar is null for both a placeholder and a row
      // break, so whatever fails both tests is printed as a row break.
      if (CControlBar* bar = CDockBar::EntryBar(entry))
        out += ::GetDlgCtrlID(bar->GetHandle()) == static_cast<int>(kA) ? "A" : "B";
      else if (CDockBar::IsPlaceHolderEntry(entry))
        out += "p" + std::to_string(CDockBar::PlaceHolderID(entry));
      else
        out += "0";
    }
    return out;
  }
  // A floating dock bar in a frame of its own.
  CDockBar* MakeFloating() {
    m_Floater = new gnx::CFrameWindow;
    const CRect rect(0, 0, 120, 80);
    EXPECT_TRUE(m_Floater->Create(u"Float", &rect, gnx::kNoBorder));
    CPtr<CDockBar> dock(new CDockBar(true));
    EXPECT_TRUE(dock->Create(m_Floater.Get(), CControlBar::BarTop | 0x56000000, 0xE81F));
    return dock.Get();
  }
  std::vector<CDockBar*> m_Docks;
  CTestBar* m_A = nullptr;
  CTestBar* m_B = nullptr;
  CPtr<gnx::CFrameWindow> m_Floater;
};

TEST_F(DockBarTest, OperationsShapeTheEntryList) {
  struct Case {
    const char* what;
    std::function<void(DockBarTest&)> run;
    std::string top;
  };
  // A screen rectangle whose centre lies above the first row of the top dock bar.
  auto above = [](DockBarTest& t) {
    // The centre is at y -15 in the dock bar's client coordinates, above the first row. It is
    // converted because DockControlBar is given a screen rectangle.
    CRect rect(0, -20, 50, -10);
    t.Top()->ClientToScreen(&rect);
    return rect;
  };
  // A row is a run of entries between two breaks, and the list starts and ends with a break. A new
  // dock bar is thus "0", and docking into a new row adds the bar and one more break.
  const Case cases[] = {
      {"new", [](DockBarTest&) {}, "0"},
      {"dock without a rectangle", [](DockBarTest& t) { t.Top()->DockControlBar(t.m_A); }, "0 A 0"},
      {"second bar opens a new last row",
       [](DockBarTest& t) {
         t.Top()->DockControlBar(t.m_A);
         t.Top()->DockControlBar(t.m_B);
       },
       "0 A 0 B 0"},
      {"centre above the first row",
       [&](DockBarTest& t) {
         t.Top()->DockControlBar(t.m_A);
         CRect rect = above(t);
         t.Top()->DockControlBar(t.m_B, &rect);
       },
       "0 B 0 A 0"},
      {"removing the only bar of a row",
       [](DockBarTest& t) {
         t.Top()->DockControlBar(t.m_A);
         t.Top()->DockControlBar(t.m_B);
         // Taking out A also takes one of the breaks around it, or "0 0 B 0" would keep an empty
         // row. The result is false although the bar was found, so the list is what proves the
         // removal.
         EXPECT_FALSE(t.Top()->RemoveControlBar(t.m_A, -1, 0));
       },
       "0 B 0"},
      {"leaving a placeholder keeps the row",
       [](DockBarTest& t) {
         t.Top()->DockControlBar(t.m_A);
         t.Top()->DockControlBar(t.m_B);
         t.Top()->RemoveControlBar(t.m_A, -1, 1);
       },
       "0 p101 0 B 0"},
      {"a bar not in the list, or only at the excluded index",
       [](DockBarTest& t) {
         t.Top()->DockControlBar(t.m_A);
         EXPECT_FALSE(t.Top()->RemoveControlBar(t.m_B, -1, 0));
         // In "0 A 0" the bar sits at index 1, the index this call excludes, so nothing is found
         // and the list stays as it is.
         EXPECT_FALSE(t.Top()->RemoveControlBar(t.m_A, 1, 0));
       },
       "0 A 0"},
      {"docking again removes the bar's placeholder",
       [](DockBarTest& t) {
         t.Top()->DockControlBar(t.m_A);
         t.Top()->DockControlBar(t.m_B);
         t.Top()->RemoveControlBar(t.m_A, -1, 1);
         t.Left()->DockControlBar(t.m_A);
         // The bar opens a new last row rather than returning to its old one, and the p101 left in
         // this dock bar goes together with its row.
         t.Top()->DockControlBar(t.m_A);
       },
       "0 B 0 A 0"},
      {"floated out and re-docked into its old row",
       [](DockBarTest& t) {
         t.Top()->DockControlBar(t.m_A);
         t.Top()->DockControlBar(t.m_B);
         CDockBar* floating = t.MakeFloating();
         floating->DockControlBar(t.m_A);
         // Docking into a floating dock bar leaves a placeholder behind in the old one, and
         // ReDockControlBar uses it to find the row again. Moving to another side, as in the last
         // case, leaves none.
         EXPECT_EQ(List(t.Top()), "0 p101 0 B 0");
         EXPECT_EQ(List(floating), "0 A 0");
         EXPECT_TRUE(t.m_A->IsFloating());
         EXPECT_TRUE(t.m_A->GetBarStyle() & CControlBar::BarFloating);
         t.Top()->ReDockControlBar(t.m_A);
         EXPECT_FALSE(t.m_A->IsFloating());
         EXPECT_FALSE(::IsWindow(t.m_Floater->GetHandle())) << "an emptied floating frame goes";
       },
       "0 A 0 B 0"},
      {"moved to another side",
       [](DockBarTest& t) {
         t.Top()->DockControlBar(t.m_A);
         t.Top()->DockControlBar(t.m_B);
         t.Left()->DockControlBar(t.m_A);
         EXPECT_EQ(List(t.Left()), "0 A 0");
         EXPECT_EQ(t.m_A->GetBarStyle() & CControlBar::BarAlignAny, CControlBar::BarAlignLeft);
         EXPECT_EQ(t.m_A->m_DockBar.Get(), t.Left());
       },
       "0 B 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from fresh windows. The first pass discards what the test framework set up,
    // and the framework's own TearDown clears the last one.
    TearDown();
    // The old pointers lead to destroyed dock bars, and SetUp appends. Without this, Top() would
    // keep returning the first case's bar.
    m_Docks.clear();
    SetUp();
    c.run(*this);
    EXPECT_EQ(List(Top()), c.top);
  }
}

TEST_F(DockBarTest, DockingAdoptsTheBarAndDestroyingLeaves) {
  Top()->DockControlBar(m_A);
  EXPECT_EQ(m_A->GetParent(), Top());
  EXPECT_EQ(::GetParent(m_A->GetHandle()), Top()->GetHandle());
  EXPECT_EQ(m_A->GetBarStyle() & (CControlBar::BarAlignAny | CControlBar::BarBorderAny),
            CControlBar::BarAlignTop | CControlBar::BarBorderAny);
  char16_t title[16] = {};
  ::GetWindowTextW(Top()->GetHandle(), title, 16);
  EXPECT_EQ(std::u16string(title), u"A");
  EXPECT_EQ(Top()->GetDockedCount(), 1);
  EXPECT_EQ(Top()->GetDockedVisibleCount(), 1);
  // The argument is an index into the entry list, not a count of bars: index 0 is the leading row
  // break and gives null.
  EXPECT_EQ(Top()->GetDockedControlBar(1), m_A);
  EXPECT_EQ(Top()->GetDockedControlBar(0), nullptr);

  m_A->DestroyWindow();
  // A destroyed bar takes its row along and leaves no placeholder.
  EXPECT_EQ(List(Top()), "0");
}

TEST_F(DockBarTest, StateRoundTripsThroughTheBars) {
  Top()->DockControlBar(m_A);
  Top()->DockControlBar(m_B);
  Top()->RemoveControlBar(m_A, -1, 1);
  gnx::CControlBarInfo saved;
  static_cast<CControlBar*>(Top())->GetBarInfo(&saved);
  EXPECT_EQ(saved.m_BarID, 0xE81Bu);
  EXPECT_TRUE(saved.m_Horz);
  EXPECT_FALSE(saved.m_Floating);
  std::vector<int64_t> ids;
  for (uint32_t i = 0; i < saved.m_BarIDs.GetCount(); ++i) ids.push_back(saved.m_BarIDs[i]);
  // The saved list mirrors "0 p101 0 B 0": a row break is 0, a docked bar is its id, and a
  // placeholder is its id with 0x10000 added.
  EXPECT_EQ(ids, (std::vector<int64_t>{0, 0x10000 | kA, 0, kB, 0}));

  // A docked bar's part: its place in the dock bar and its dock context's memory.
  m_B->m_DockContext->m_MRUDockID = 0xE81B;
  m_B->m_DockContext->m_MRUFloatPos.SetValue(7, 8);
  gnx::CControlBarInfo bar;
  m_B->GetBarInfo(&bar);
  EXPECT_TRUE(bar.m_Docking);
  EXPECT_EQ(bar.m_MRUDockID, 0xE81Bu);
  EXPECT_EQ(bar.m_MRUFloatPos.GetX(), 7);
  EXPECT_EQ(bar.m_BarID, kB);

  // The left side takes the list back: the first entry is skipped, an unknown id is
  // a row break, the bar leaves the top dock bar.
  gnx::CControlBarInfo loaded;
  // Traced: 101 is skipped in favour of the leading break, 102 becomes B, 0 and the unknown 555
  // become two breaks, 0x10007 becomes p7, and the last 0 closes the row.
  for (int64_t id : {int64_t(kA), int64_t(kB), int64_t(0), int64_t(555), int64_t(0x10007), int64_t(0)})
    loaded.m_BarIDs.Append(id);
  static_cast<CControlBar*>(Left())->SetBarInfo(&loaded, m_Frame.Get());
  EXPECT_EQ(List(Left()), "0 B 0 0 p7 0");
  EXPECT_EQ(m_B->m_DockBar.Get(), Left());
  // Only B's row leaves the top dock bar; the placeholder of A stays, since 101 was the skipped
  // entry.
  EXPECT_EQ(List(Top()), "0 p101 0");
  EXPECT_EQ(m_B->GetBarStyle() & CControlBar::BarAlignAny, CControlBar::BarAlignLeft);
}

TEST_F(DockBarTest, HorizontalRowsNeverWrapVerticalColumnsDo) {
  // Two 150-wide bars in one top row of a 240-wide frame stay in that row.
  m_A->m_Size.SetValue(150, 20);
  m_B->m_Size.SetValue(150, 20);
  Top()->m_Bars.RemoveAll();
  for (gnx::TDockEntry e : {CDockBar::kRowBreak, CDockBar::BarEntry(m_A), CDockBar::BarEntry(m_B), CDockBar::kRowBreak})
    Top()->m_Bars.Append(e);
  // The entries were written straight into the list, so the links that DockControlBar would make,
  // the dock bar pointer and the parent window, are set by hand.
  m_A->m_DockBar = Top();
  m_B->m_DockBar = Top();
  ::SetParent(m_A->GetHandle(), Top()->GetHandle());
  ::SetParent(m_B->GetHandle(), Top()->GetHandle());
  const gnx::CSize horz = Top()->CalcFixedLayout(false, true);
  EXPECT_EQ(List(Top()), "0 A B 0");
  EXPECT_EQ(m_A->Place().top, -1);
  EXPECT_EQ(m_B->Place().top, -1);
  // A keeps its place further right than the row's start (0, not -2); B would need to
  // move left to 92 to fit, but never goes left of the row's pen at 148.
  EXPECT_EQ(m_A->Place().left, 0);
  EXPECT_EQ(m_B->Place().left, 148);
  EXPECT_EQ(m_A->m_DockContext->m_MRUDockPos.GetMinX(), 0);
  // B spans 148 to 298, and taking off the 2 pixels by which neighbours overlap gives 296.
  EXPECT_GE(horz.GetWidth(), 296);
  EXPECT_GE(horz.GetHeight(), 18);

  // Four 120-high bars in one column of a 300-high frame: the fourth would start at
  // the bottom, so it opens a second column.
  CTestBar* c = AddDockable(103, 20, 120);
  CTestBar* d = AddDockable(104, 20, 120);
  m_A->m_Size.SetValue(20, 120);
  m_B->m_Size.SetValue(20, 120);
  Left()->m_Bars.RemoveAll();
  Left()->m_Bars.Append(CDockBar::kRowBreak);
  for (CTestBar* bar : {m_A, m_B, c, d}) {
    Left()->m_Bars.Append(CDockBar::BarEntry(bar));
    bar->m_DockBar = Left();
    ::SetParent(bar->GetHandle(), Left()->GetHandle());
  }
  Left()->m_Bars.Append(CDockBar::kRowBreak);
  // A and B now belong to the left side, so the top list goes back to a lone row break; otherwise
  // both dock bars would list the same bars.
  Top()->m_Bars.RemoveAll();
  Top()->m_Bars.Append(CDockBar::kRowBreak);
  Left()->CalcFixedLayout(false, false);
  ASSERT_EQ(Left()->GetEntryCount(), 7u);
  // Six entries went in. The layout inserts a break at index 4, which moves d to index 5 and makes
  // seven.
  EXPECT_EQ(Left()->GetEntry(4), CDockBar::kRowBreak);
  EXPECT_EQ(Left()->GetEntry(5), CDockBar::BarEntry(d));
  const std::vector<LONG> tops{m_A->Place().top, m_B->Place().top, c->Place().top, d->Place().top};
  // Each bar starts one pixel above the end of the one before: -1 + 120 - 1 = 118, then 237. The
  // next would start at 356, beyond the 300 of the frame, so d starts again at -1.
  EXPECT_EQ(tops, (std::vector<LONG>{-1, 118, 237, -1}));
  EXPECT_EQ(d->Place().left, 16) << "the second column";
}

TEST_F(DockBarTest, LostDeferralIsReportedAndTheLayoutStillReturned) {
  CPtr<CFailingBar> bar(new CFailingBar);
  bar->m_BarStyle = CControlBar::BarTop;
  bar->m_Size.SetValue(30, 20);
  const CRect none(0, 0, 0, 0);
  ASSERT_TRUE(bar->Create(u"F", &none, m_Frame.Get(), 105, gnx::kChildWindow, gnx::kNoBorder));
  Top()->DockControlBar(bar.Get());
  // Messages from the docking above are dropped, so the checks count just those of the layout
  // passes.
  gnxsys::ClearRecentMessages();
  // This pass runs with an intact batch and gives the size that the failing pass has to match.
  const gnx::CSize working = Top()->CalcFixedLayout(false, true);
  EXPECT_TRUE(gnxsys::RecentMessages().empty());
  bar->m_FailDeferral = true;
  const gnx::CSize failing = Top()->CalcFixedLayout(false, true);
  const auto messages = gnxsys::RecentMessages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].key, u"internal.gnx.CDockBar.CalcFixedLayout");
  EXPECT_EQ(messages[0].text, u"DeferWindowPos failed - low system resources.\n");
  EXPECT_EQ(failing.GetWidth(), working.GetWidth());
  EXPECT_EQ(failing.GetHeight(), working.GetHeight());

  // A query pass has no batch and reports nothing.
  gnxsys::ClearRecentMessages();
  // m_FailDeferral is still set here, but without a batch the override has nothing to end.
  Top()->m_LayoutQuery = true;
  Top()->CalcFixedLayout(false, true);
  Top()->m_LayoutQuery = false;
  EXPECT_TRUE(gnxsys::RecentMessages().empty());
}

TEST_F(DockBarTest, TakesItsStripInTheFramesPass) {
  Top()->DockControlBar(m_A);
  Left()->DockControlBar(m_B);
  // One pass of the frame places both dock bars and the bars inside them. The top strip is 240
  // wide although its bar asks for 40.
  m_Frame->RecalcLayout(false);
  const RECT top = PlaceOf(Top()->GetHandle());
  const RECT left = PlaceOf(Left()->GetHandle());
  EXPECT_EQ(top.top, 0);
  EXPECT_EQ(top.right - top.left, 240) << "a horizontal dock bar stretches across";
  EXPECT_GT(top.bottom, 0);
  EXPECT_EQ(left.top, top.bottom) << "the left side starts below the top strip";
  EXPECT_GT(left.right - left.left, 0);
  // The bar's place is relative to its dock bar, so it is the same -1 that a direct
  // CalcFixedLayout gives.
  EXPECT_EQ(m_A->Place().top, -1);
  EXPECT_TRUE(Top()->m_LayoutRect.IsEmpty()) << "the pass's fields are restored";
  EXPECT_FALSE(Top()->m_LayoutQuery);
}

}  // namespace

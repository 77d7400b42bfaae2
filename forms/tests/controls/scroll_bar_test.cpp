// The scroll bar and progress wrappers on the platform's real controls: creation
// styles and ids, the range, page and position a scroll bar keeps, and the progress
// members' messages and answers.
#include "gnxforms/scroll_bar.h"

#include <gtest/gtest.h>

#include <vector>

#include "control_fixture.h"
#include "gnxgraphics/rect.h"
#include "message_log.h"
#include "platform/scroll_bar.h"
#include "platform/status_bar.h"

namespace {

using ctltest::CMessageLog;
using ctltest::kAny;
using ctltest::TSent;
using gnx::CProgressCtrl;
using gnx::CPtr;
using gnx::CRect;
using gnx::CScrollBar;
using gnx::CWindow;

// Puts each control on the parent window that ControlTest supplies as m_Parent and checks it from
// outside the wrapper. Style and Bar ask the platform about the live window, so a wrapper that
// merely remembered a number would not pass. Both need a window that exists.
class ScrollProgressTest : public ctltest::ControlTest {
 protected:
  static uint32_t Style(CWindow* w) { return static_cast<uint32_t>(GetWindowLongW(w->GetHandle(), GWL_STYLE)); }
  // What the control's own bar holds.
  static SCROLLINFO Bar(CWindow* w) {
    // The -1 and 999 are markers: a field the call failed to fill would keep one of them and break
    // the comparisons in the tests.
    SCROLLINFO si{sizeof(si), SIF_RANGE | SIF_PAGE | SIF_POS, -1, -1, 999, -1, 0};
    EXPECT_TRUE(GetScrollInfo(w->GetHandle(), SB_CTL, &si));
    return si;
  }
  const CRect kPlace{10, 10, 210, 30};
};

TEST_F(ScrollProgressTest, ANewScrollBarStartsAtZeroInZeroToAHundred) {
  struct Case {
    CScrollBar::TScrollType type;
    bool byHandle;
    uint32_t style;
  };
  // Type 7 is outside the two named ones and must come out with the vertical style, bit 0 set. The
  // byHandle column takes one row through the overload for a raw window handle.
  const Case cases[] = {{CScrollBar::kHorizontalBar, false, 0x54000000u},
                        {CScrollBar::kVerticalBar, true, 0x54000001u},
                        {static_cast<CScrollBar::TScrollType>(7), false, 0x54000001u}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    CPtr<CScrollBar> bar(new CScrollBar);
    ASSERT_TRUE(c.byHandle ? bar->Create(c.type, &kPlace, m_Parent->GetHandle(), 4, gnx::kNoBorder)
                           : bar->Create(c.type, &kPlace, m_Parent.Get(), 4, gnx::kNoBorder));
    EXPECT_EQ(Style(bar.Get()), c.style);
    EXPECT_EQ(GetDlgCtrlID(bar->GetHandle()), 4);
    const SCROLLINFO si = Bar(bar.Get());
    EXPECT_EQ(si.nMin, 0);
    EXPECT_EQ(si.nMax, 100);
    EXPECT_EQ(si.nPos, 0);
    EXPECT_EQ(si.nPage, 0u);
    EXPECT_EQ(bar->GetMin(), 0);
    EXPECT_EQ(bar->GetMax(), 100);
    EXPECT_EQ(bar->GetPos(), 0);
    bar->DestroyWindow();
  }
}

TEST_F(ScrollProgressTest, TheRangePositionAndPageReachTheControl) {
  CPtr<CScrollBar> bar(new CScrollBar);
  ASSERT_TRUE(bar->Create(CScrollBar::kVerticalBar, &kPlace, m_Parent.Get(), 5, gnx::kNoBorder));
  // Maximum, minimum, position, in this order: 10 lies within 0 to 50 and 30 within 10 to 50, so
  // none of the three steps meets a clamp.
  bar->SetMax(50);
  bar->SetMin(10);
  bar->SetPos(30);
  SCROLLINFO si = Bar(bar.Get());
  EXPECT_EQ(si.nMin, 10);
  EXPECT_EQ(si.nMax, 50);
  EXPECT_EQ(bar->GetPos(), 30);
  // The bounds the control clamps are the ones read back.
  bar->SetMax(5);
  // 5 is below the minimum of 10, so the maximum ends at 10. The getter follows the control here
  // and not the number last passed in.
  EXPECT_EQ(bar->GetMax(), 10);
  bar->SetMax(50);

  CMessageLog log(bar->GetHandle());
  std::vector<UINT> masks;
  // The mask is copied while the message is logged, because the SCROLLINFO behind the pointer may
  // be gone once the call has returned.
  log.Peek([&](const TSent& sent) {
    if (sent.m_Message == SBM_SETSCROLLINFO) masks.push_back(reinterpret_cast<const SCROLLINFO*>(sent.m_L)->fMask);
  });
  // 0 only records.
  bar->SetPageSize(0);
  // Read before the log is taken, so the empty list also shows that asking for the page sends
  // nothing.
  EXPECT_EQ(bar->GetPageSize(), 0);
  ctltest::ExpectSent(log.Take(), {});
  // 10 with a maximum of 50: the page alone, redrawn.
  bar->SetPageSize(10);
  ctltest::ExpectSent(log.Take(), {{SBM_GETSCROLLINFO, 0, kAny}, {SBM_SETSCROLLINFO, TRUE, kAny}});
  // With SIF_PAGE alone in the mask the control ignores the other fields, which is why the range
  // of 10 to 50 survives below.
  EXPECT_EQ(masks, std::vector<UINT>{SIF_PAGE});
  si = Bar(bar.Get());
  EXPECT_EQ(si.nPage, 10u);
  EXPECT_EQ(si.nMin, 10);
  EXPECT_EQ(si.nMax, 50);
  EXPECT_EQ(bar->GetPageSize(), 10);
  // Above the maximum: recorded, the control keeps its page.
  bar->SetPageSize(51);
  // The two sides now differ: the wrapper answers its recorded 51 while the control still holds
  // 10. Unlike GetMax, this getter does not follow the control.
  EXPECT_EQ(bar->GetPageSize(), 51);
  EXPECT_EQ(Bar(bar.Get()).nPage, 10u);

  // Without a window the recorded values stand.
  CPtr<CScrollBar> unmade(new CScrollBar);
  unmade->SetMax(70);
  EXPECT_EQ(unmade->GetMax(), 70);
  EXPECT_EQ(unmade->GetMin(), 0);
  EXPECT_EQ(unmade->GetPos(), 0);
}

TEST_F(ScrollProgressTest, AProgressBarIsMadeWithItsStyleIdAndTheCallersBorder) {
  struct Case {
    bool byHandle;
    gnx::TBorderStyle border;
    uint32_t style;
  };
  // The border style applies as to any window: none takes the border bit away.
  const Case cases[] = {{true, gnx::kThinBorder, 0x56800000u},
                        {false, gnx::kThinBorder, 0x56800000u},
                        {true, gnx::kNoBorder, 0x56000000u},
                        {false, static_cast<gnx::TBorderStyle>(5), 0x56800000u}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.border);
    CPtr<CProgressCtrl> progress(new CProgressCtrl);
    ASSERT_TRUE(c.byHandle ? progress->Create(&kPlace, m_Parent->GetHandle(), 12, c.border)
                           : progress->Create(&kPlace, m_Parent.Get(), 12, c.border));
    // The border bit 0x00800000 is there for kThinBorder and also for 5, a value passed by cast.
    EXPECT_EQ(Style(progress.Get()), c.style);
    EXPECT_EQ(GetDlgCtrlID(progress->GetHandle()), 12);
    EXPECT_EQ(progress->GetID(), 12);
    progress->DestroyWindow();
  }
}

TEST_F(ScrollProgressTest, ProgressMembersSendTheirMessagesAndAnswer) {
  CPtr<CProgressCtrl> progress(new CProgressCtrl);
  ASSERT_TRUE(progress->Create(&kPlace, m_Parent.Get(), 13, gnx::kThinBorder));
  CMessageLog log(progress->GetHandle());
  progress->SetRange(-5, 200);
  // Setters answer the value before the call. From 0 the position goes to 40; 40 - 50 = -10 stops
  // at the minimum, -5; the step was 10 and becomes 7; StepIt answers -5 and leaves -5 + 7 = 2.
  EXPECT_EQ(progress->SetPos(40), 0);
  EXPECT_EQ(progress->OffsetPos(-50), 40);
  EXPECT_EQ(progress->SetStep(7), 10);
  EXPECT_EQ(progress->StepIt(), -5);
  EXPECT_EQ(progress->GetPos(), 2);
  ctltest::ExpectSent(log.Take(), {{PBM_SETRANGE32, static_cast<WPARAM>(-5), 200},
                                   {PBM_SETPOS, 40, 0},
                                   {PBM_DELTAPOS, static_cast<WPARAM>(-50), 0},
                                   {PBM_SETSTEP, 7, 0},
                                   {PBM_STEPIT, 0, 0},
                                   {PBM_GETPOS, 0, 0}});
  // The answer is the result as it is, negative too.
  log.Answer(-3);
  // The prepared answer serves both calls, though the control itself stood at 2.
  EXPECT_EQ(progress->GetPos(), -3);
  EXPECT_EQ(progress->SetPos(1), -3);
}

}  // namespace

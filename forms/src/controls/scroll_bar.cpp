// The scroll-bar control's range, page and position, and the progress bar's messages.
#include "gnxforms/scroll_bar.h"

#include "platform/scroll_bar.h"
#include "platform/status_bar.h"

namespace gnx {

namespace {

constexpr int64_t kHorizontalStyle = 0x54000000;  // child, visible, clip siblings, SBS_HORZ
constexpr int64_t kVerticalStyle = 0x54000001;    // the same with SBS_VERT
constexpr int64_t kProgressStyle = 0x56800000;    // child, visible, clip siblings and children, border

// Type 0 is horizontal, and another value gives a vertical bar.
int64_t BarStyle(CScrollBar::TScrollType type) { return type == 0 ? kHorizontalStyle : kVerticalStyle; }

}  // namespace

CScrollBar::CScrollBar() : m_Max(0), m_Min(0), m_Page(0), m_Pos(0) { DoCreate(); }

// Replaces the constructor's zeros with a range of 0 to 100 and position 0, which Started later
// sends to the window. The page stays 0, meaning none was set.
void CScrollBar::DoCreate() {
  m_Min = 0;
  m_Max = 100;
  m_Pos = 0;
}

bool CScrollBar::Create(TScrollType type, const CRect* rect, HWND parent, int32_t id, TBorderStyle border) {
  return Started(DoCreateWnd(BarStyle(type), 0, kScrollBarClass, nullptr, rect, parent, id, border));
}

bool CScrollBar::Create(TScrollType type, const CRect* rect, CWindow* parent, int32_t id, TBorderStyle border) {
  return Started(DoCreateWnd(BarStyle(type), 0, kScrollBarClass, nullptr, rect, parent, id, border));
}

bool CScrollBar::Started(bool created) {
  // The range goes first because the control fits a position into its current range. It is set
  // without redrawing, so the bar is painted once, with the position. A failed creation skips both
  // calls.
  if (created) {
    ::SetScrollRange(GetHandle(), SB_CTL, m_Min, m_Max, FALSE);
    ::SetScrollPos(GetHandle(), SB_CTL, m_Pos, TRUE);
  }
  return created;
}

int32_t CScrollBar::GetPos() { return ::GetScrollPos(GetHandle(), SB_CTL); }

void CScrollBar::SetPos(int32_t position) { ::SetScrollPos(GetHandle(), SB_CTL, position, TRUE); }

int32_t CScrollBar::GetMin() {
  // The locals start from the remembered ends, so a call that writes nothing leaves the old value
  // in place. Only the minimum is stored here, and GetMax does the same for the maximum.
  int minimum = m_Min, maximum = m_Max;
  ::GetScrollRange(GetHandle(), SB_CTL, &minimum, &maximum);
  m_Min = minimum;
  return m_Min;
}

int32_t CScrollBar::GetMax() {
  int minimum = m_Min, maximum = m_Max;
  ::GetScrollRange(GetHandle(), SB_CTL, &minimum, &maximum);
  m_Max = maximum;
  return m_Max;
}

void CScrollBar::SetMin(int32_t minimum) {
  m_Min = minimum;
  ::SetScrollRange(GetHandle(), SB_CTL, minimum, GetMax(), TRUE);
}

void CScrollBar::SetMax(int32_t maximum) {
  m_Max = maximum;
  ::SetScrollRange(GetHandle(), SB_CTL, GetMin(), maximum, TRUE);
}

void CScrollBar::SetPageSize(int32_t page) {
  m_Page = page;
  // The page is remembered even when it is not sent. With a maximum of 100, a page of 101 changes
  // m_Page but not the bar.
  if (page == 0 || page > GetMax()) return;
  // SIF_PAGE makes the control read the page alone, so the zeros for range and position have no
  // effect. On a range of 0 to 100, a page of 10 lets the thumb reach 91 at most.
  const SCROLLINFO info{sizeof(SCROLLINFO), SIF_PAGE, 0, 0, static_cast<UINT>(page), 0, 0};
  ::SetScrollInfo(GetHandle(), SB_CTL, &info, TRUE);
}

bool CProgressCtrl::Create(const CRect* rect, HWND parent, int32_t id, TBorderStyle border) {
  return DoCreateWnd(kProgressStyle, 0, PROGRESS_CLASSW, u"", rect, parent, id, border);
}

bool CProgressCtrl::Create(const CRect* rect, CWindow* parent, int32_t id, TBorderStyle border) {
  return DoCreateWnd(kProgressStyle, 0, PROGRESS_CLASSW, u"", rect, parent, id, border);
}

// Answers the position before the change, as OffsetPos and StepIt do. GetPos reads the current
// one.
int32_t CProgressCtrl::SetPos(int32_t position) {
  return static_cast<int32_t>(SendMessageW(PBM_SETPOS, static_cast<WPARAM>(position)));
}

int32_t CProgressCtrl::OffsetPos(int32_t amount) {
  return static_cast<int32_t>(SendMessageW(PBM_DELTAPOS, static_cast<WPARAM>(amount)));
}

// Sets the amount by which StepIt advances and answers the previous amount.
int32_t CProgressCtrl::SetStep(int32_t step) {
  return static_cast<int32_t>(SendMessageW(PBM_SETSTEP, static_cast<WPARAM>(step)));
}

int32_t CProgressCtrl::StepIt() { return static_cast<int32_t>(SendMessageW(PBM_STEPIT)); }

void CProgressCtrl::SetRange(int32_t low, int32_t high) {
  // This message takes each end as a full 32-bit number, so the range is not limited to 16-bit
  // values.
  SendMessageW(PBM_SETRANGE32, static_cast<WPARAM>(low), static_cast<LPARAM>(high));
}

int32_t CProgressCtrl::GetPos() { return static_cast<int32_t>(SendMessageW(PBM_GETPOS)); }

}  // namespace gnx

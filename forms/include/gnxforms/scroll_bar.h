// CScrollBar and CProgressCtrl: the wrappers of the platform's scroll-bar control
// ("SCROLLBAR") and progress bar ("msctls_progress32").
//
// A scroll bar keeps the range and position it gives its control at creation, and the
// page it was last given; the control's own bar (SB_CTL) holds what is shown. The
// progress control's members send one message each and return the answer. Before the
// window exists the members reach no control. Main thread only.
#pragma once

#include <cstdint>

#include "gnxforms/window.h"

namespace gnx {

class CScrollBar : public CWindow {
 public:
  // 0 horizontal, any other value vertical.
  enum TScrollType : int32_t { kHorizontalBar = 0, kVerticalBar = 1 };

  // Range 0-100, position 0, no page.
  CScrollBar();
  ~CScrollBar() override = default;

  // Records the range and position a new control starts with.
  virtual void DoCreate();
  using CWindow::Create;
  // A horizontal 0x54000000 or vertical 0x54000001 bar without a title; on success the
  // control takes the recorded range (not redrawn) and position (redrawn).
  virtual bool Create(TScrollType type, const CRect* rect, HWND parent, int32_t id, TBorderStyle border);
  virtual bool Create(TScrollType type, const CRect* rect, CWindow* parent, int32_t id, TBorderStyle border);

  int32_t GetPos();
  // Redraws the control.
  void SetPos(int32_t position);
  // Read from the control and recorded; the recorded value when there is no control.
  int32_t GetMin();
  int32_t GetMax();
  // Record the bound and give the control the range with the other bound read back.
  void SetMin(int32_t minimum);
  void SetMax(int32_t maximum);
  // Records the page; the control's page changes only for a page of 1 up to GetMax().
  void SetPageSize(int32_t page);
  int32_t GetPageSize() const { return m_Page; }

 private:
  bool Started(bool created);

  int32_t m_Max;
  int32_t m_Min;
  int32_t m_Page;
  int32_t m_Pos;
};

class CProgressCtrl : public CWindow {
 public:
  using CWindow::Create;
  // 0x56800000 (child, visible, clip siblings and children, border) titled "". The
  // border style applies as to any window: with none the border bit goes.
  virtual bool Create(const CRect* rect, HWND parent, int32_t id, TBorderStyle border);
  virtual bool Create(const CRect* rect, CWindow* parent, int32_t id, TBorderStyle border);

  // Each answers the control's answer (SetPos: the previous position).
  int32_t SetPos(int32_t position);
  int32_t OffsetPos(int32_t amount);
  int32_t SetStep(int32_t step);
  int32_t StepIt();
  void SetRange(int32_t low, int32_t high);
  int32_t GetPos();
};

}  // namespace gnx

// CDockBar: the invisible container along one side of a frame, or inside a floating
// frame, that holds docked bars in rows.
//
// The entry list reads: row break, the entries of row 1, row break, the entries of
// row 2, row break, ... Each entry is one pointer-sized word with a tag in its low bit:
// 0 is a row break; a word with the low bit set is a placeholder, the control id of a
// bar that left this place (shifted up by one), which keeps the place in its row; any
// other word is a docked bar. The list does not own or count its bars; each bar points
// back through its m_DockBar. Main thread only.
#pragma once

#include <cstdint>

#include "gnx/vector.h"
#include "gnxforms/control_bar.h"
#include "gnxgraphics/point.h"
#include "gnxgraphics/rect.h"

namespace gnx {

class CControlBarInfo;
class CFrameWindow;

// One entry of a dock bar's list.
using TDockEntry = uintptr_t;

class CDockBar : public CControlBar {
 public:
  static constexpr TDockEntry kRowBreak = 0;
  static TDockEntry BarEntry(CControlBar* bar) { return reinterpret_cast<TDockEntry>(bar); }
  static TDockEntry PlaceHolderEntry(uint32_t id) { return (static_cast<TDockEntry>(id & 0xFFFF) << 1) | 1; }
  static bool IsBarEntry(TDockEntry entry) { return entry != kRowBreak && (entry & 1) == 0; }
  static bool IsPlaceHolderEntry(TDockEntry entry) { return (entry & 1) != 0; }
  static uint32_t PlaceHolderID(TDockEntry entry) { return static_cast<uint32_t>(entry >> 1); }
  static CControlBar* EntryBar(TDockEntry entry) {
    return IsBarEntry(entry) ? reinterpret_cast<CControlBar*>(entry) : nullptr;
  }
  // A bar's placeholder: its window's control id.
  static TDockEntry PlaceHolderOf(CControlBar* bar);

  // No inner borders, the dock-bar mark set, one row break.
  explicit CDockBar(bool floating);
  // Every bar still naming this dock bar loses that link; the bars live on.
  ~CDockBar() override;
  GNX_DECLARE_MESSAGE_MAP()

  bool OnDraw(CCanvas*) override { return true; }
  CSize CalcFixedLayout(bool stretch, bool horz) override;
  void OnUpdateCmdUI(CWindow*, bool) override {}
  void DoPaint(CCanvas*) override {}
  bool IsDockBar() override { return true; }
  using CControlBar::Create;
  // Bar style = style & 0x0040FFFF; the whole style is the window style of a
  // "GNXControlBar" window with an empty title and rectangle.
  virtual bool Create(CWindow* parent, uint32_t style, uint32_t id);
  virtual int GetDockedVisibleCount();

  CControlBar* GetDockedControlBar(int index) const;
  int GetDockedCount() const;
  // The first index other than excludeIndex holding entry (not a row break); -1 if none.
  int FindBar(TDockEntry entry, int excludeIndex = -1) const;
  int FindBar(CControlBar* bar, int excludeIndex = -1) const { return FindBar(BarEntry(bar), excludeIndex); }
  void ShowAll(bool show);
  void DockControlBar(CControlBar* bar, CRect* screenRect = nullptr, CRect* clientRect = nullptr);
  void ReDockControlBar(CControlBar* bar, CRect* screenRect = nullptr);
  // Puts bar into the row that mid falls in (a new first or last row when none); the
  // index it went to.
  int Insert(CControlBar* bar, CRect rect, CPoint mid);
  // A bar entry stands for its placeholder; the first one above index 0 goes, with the
  // row break of a row it empties.
  void RemovePlaceHolder(TDockEntry entry);
  void RemovePlaceHolder(CControlBar* bar) { RemovePlaceHolder(BarEntry(bar)); }
  // placeHolder 1 leaves a placeholder, 0 removes the bar and its placeholders, -1
  // removes the bar only. True only when a floating frame was destroyed.
  bool RemoveControlBar(CControlBar* bar, int excludeIndex = -1, int placeHolder = 0);
  void GetBarInfo(CControlBarInfo* info);
  void SetBarInfo(CControlBarInfo* info, CFrameWindow* frame);

  LRESULT OnSizeParent(WPARAM wParam, LPARAM lParam);

  uint32_t GetEntryCount() const { return m_Bars.GetCount(); }
  TDockEntry GetEntry(uint32_t index) const { return m_Bars[index]; }

  bool m_Floating;
  bool m_LayoutQuery = false;
  CRect m_LayoutRect;
  CVector<TDockEntry> m_Bars;

 private:
  // Steps shared by docking and re-docking: the dock bar's size bits, title and the
  // bar's style; compareTitle sets the title only when it differs.
  void AdoptBar(CControlBar* bar, bool compareTitle);
  void DeleteEntry(uint32_t index);
  // The bar window's rectangle in this dock bar's client coordinates.
  CRect ClientPlace(CControlBar* bar) const;
};

}  // namespace gnx

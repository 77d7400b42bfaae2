// The object browser's window: a tab window with the object list page and the property
// page of the current object. The owner of each is the browser tool.
//
// The list page's grid holds no texts: each drawn cell asks the page for its label and
// each drawn tick asks the selected-objects manager ("IsExist"), so a change of the
// selection only needs the ticks cleared and the grid redrawn. The page fills itself
// 5 ms after it was made. Record row r is list row r + 1 (row 0 the header).
//
// The property page shows every field of the layer view for the current object, the
// labelling field first; editable fields are edited in place and stored at once.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "gnx/array.h"
#include "gnx/stream.h"
#include "gnx/string.h"
#include "gnx/vector.h"
#include "gnxforms/button.h"
#include "gnxforms/grid_ctrl.h"
#include "gnxforms/grid_notify.h"
#include "gnxforms/label.h"
#include "gnxforms/tab_window.h"
#include "gnxforms/text_ctrl.h"
#include "gnxforms/win_layout.h"
#include "gnxforms/window.h"
#include "gnxgraphics/bitmap.h"
#include "gnxgraphics/brush.h"
#include "gnxsys/timer.h"
#include "shell/program_ids.h"

namespace qrl {
class CBrowseUtility;
class CQuorlanCommand;
}  // namespace qrl

namespace gnx {

class CFieldInfo;

// The tool windows' background (red 181, green 190, blue 214).
inline constexpr uint32_t kBrowseWindowColor = 0xD6BEB5;

class CObjectListWnd : public CWindow, public gnxsys::CTimeObserver {
 public:
  static constexpr int32_t kGridID = 547, kSelectNewID = 548, kSearchID = 549, kLabelID = 550;
  static constexpr int32_t kTickColumn = 1, kLabelColumn = 2;
  // The causes of rows the page selects itself: restoring, following text or focus.
  static constexpr uint32_t kCauseRestore = 0, kCauseFollow = 2;
  static constexpr uint32_t kFillDelay = 5;
  // Command "Map...".
  static constexpr int32_t kMapCommand = qrl::kCmdShowOnMap;

  CObjectListWnd();
  ~CObjectListWnd() override;

  // Refilled from the tool: ticks cleared, rows recounted, the current row selected,
  // the header and label titled. Nothing unless the page is a window.
  void Refresh();
  // Command 306: the selected rows' objects to "RunMapper"; true. False for others.
  bool DoCommand(qrl::CQuorlanCommand* command);
  void GetCheckedRows(CVector<int32_t>& rows) { m_Grid.GetCheckedRows(rows); }
  void GetSelectedRows(CVector<int32_t>& rows) { m_Grid.GetSelectedRows(rows); }
  void GetSelectedRows(CVector<uint32_t>& rows) { m_Grid.GetSelectedRows(rows); }
  CCellID GetFocusCell() const { return m_Grid.GetFocusCell(); }
  void ClearCheckBits() { m_Grid.ClearCheckBits(-1, -1); }
  // Selects list row `row` as the page does itself (cause 2, notifying).
  void SelectRow(int32_t row, bool select);
  CGridCtrl* GetGrid() { return &m_Grid; }
  int32_t GetRowCount() const { return m_Grid.GetRowCount(); }
  void SetSelectNewCaption(const char16_t* text) { m_SelectNewCaption = text; }

  CTextCtrl* GetSearchEdit() { return &m_SearchEdit; }
  CTextLabel* GetLabel() { return &m_Label; }
  CCheckBox* GetSelectNewBox() { return &m_SelectNewBox; }

  const TWinrect* GetLayoutMap() override;
  void OnTimer(uint32_t elapsed) override;
  GNX_DECLARE_MESSAGE_MAP()

  // --- handlers ---
  LRESULT OnCreate(LPARAM createStruct);
  void OnDestroy();
  bool OnEraseBkgnd(CCanvas* canvas);
  HBRUSH OnCtlColor(CCanvas* canvas, CWindow* control, UINT type);
  void OnGetDispInfo(NMHDR* header, LRESULT* result);
  void OnCheckChanged(NMHDR* header, LRESULT* result);
  void OnListActivate(NMHDR* header, LRESULT* result);
  void OnSelChanged(NMHDR* header, LRESULT* result);
  void OnSearchTextChanged();
  void OnSelectNewClicked();

 private:
  qrl::CBrowseUtility* Tool() const;
  // The labelling field's title: its alias in the interface language, else its name.
  CString Title();
  // The search box's text set with the page busy.
  void SetSearchText(const char16_t* text);

  CTextLabel m_Label;
  CTextCtrl m_SearchEdit;
  CGridCtrl m_Grid;
  CCheckBox m_SelectNewBox;
  CString m_SelectNewCaption;
  CString m_Text;
  CBrush m_Brush;
  bool m_Busy = false;
};

class CObjectPropertyWnd : public CWindow {
 public:
  static constexpr int32_t kGridID = 551;

  CObjectPropertyWnd();
  ~CObjectPropertyWnd() override;

  // The rows rebuilt for the tool's current object. Nothing unless the page is a window.
  void Fill();
  // Whether an edit was stored since the last Fill.
  bool IsModified() const { return m_Modified; }
  CGridCtrl* GetGrid() { return &m_Grid; }
  CArray<CFieldInfo>* GetFieldInfos() { return &m_FieldInfos; }

  // The grid (id 551) fills the page inside the margins and is refilled to its height.
  bool GetSizeInfo(TSizeinfo& info, int32_t id) override;
  const TWinrect* GetLayoutMap() override;
  GNX_DECLARE_MESSAGE_MAP()

  LRESULT OnCreate(LPARAM createStruct);
  bool OnEraseBkgnd(CCanvas* canvas);
  void OnEndLabelEdit(NMHDR* header, LRESULT* result);

 private:
  qrl::CBrowseUtility* Tool() const;
  void BuildFieldList();
  void FillRows();

  CGridCtrl m_Grid;
  CString m_Text;
  CArray<CFieldInfo> m_FieldInfos;
  bool m_Modified = false;
  bool m_Filling = false;
};

class CBrowseUtilityWnd : public CWindow {
 public:
  static constexpr int32_t kTabsID = 544, kListID = 545, kPropertyID = 546;

  CBrowseUtilityWnd();
  ~CBrowseUtilityWnd() override;

  // Exactly the 4 bytes of the active tab, little-endian; true.
  bool SaveState(CStream* stream) override;
  bool LoadState(CStream* stream) override;
  // The list page's answer.
  bool DoCommand(qrl::CQuorlanCommand* command) { return m_ListWnd.DoCommand(command); }
  CObjectListWnd* GetObjectListWnd() { return &m_ListWnd; }
  CObjectPropertyWnd* GetObjectPropertyWnd() { return &m_PropertyWnd; }
  CTabWindow* GetTabs() { return &m_Tabs; }
  int32_t GetActiveTab() const { return m_ActiveTab; }
  void SetListCaption(const char16_t* text) { m_ListCaption = text; }
  void SetPropertyCaption(const char16_t* text) { m_PropertyCaption = text; }
  GNX_DECLARE_MESSAGE_MAP()

  LRESULT OnCreate(LPARAM createStruct);
  void OnSize(WPARAM type, uint32_t cx, uint32_t cy);
  void OnDestroy();
  void OnTabChanged(NMHDR* header, LRESULT* result);

 private:
  CObjectListWnd m_ListWnd;
  CObjectPropertyWnd m_PropertyWnd;
  CTabWindow m_Tabs;
  int32_t m_ActiveTab = 0;
  CString m_ListCaption;
  CString m_PropertyCaption;
};

}  // namespace gnx

// The "Attributes" pages of the administration tool: two rows-of-facts grids (a row
// header with the fact's name and picture, the value in column 1).
//
// CQuorlanDBPropertyWnd shows the selected database: name, code (its base identifier),
// key (always empty), storage and version. CQuorlanMapviewPropertyWnd shows the selected
// map view: its name and the geographic corners of its bounds (longitude and latitude
// of (min X, min Y) and of (max X, max Y)).
//
// Only the map view's name can be edited. A finished edit of it renames the map view
// when no sibling (the other sub-maps of its parent, or the other maps of "Basic Maps"
// for a top-level map) already has that name exactly; the change runs in the
// transaction "qrl", needs the connected user's right to administer and is committed
// at once, and the tree then shows the new name. An empty name, a taken one or a
// refusal marks the name row with image 2 and changes nothing stored; the cell keeps
// the typed text.
//
// Both pages belong to the tool's window and take the tool as their owner; the tool
// fills them through ShowProperties. Main thread only.
#pragma once

#include <cstdint>

#include "gnx/string.h"
#include "gnxforms/grid_ctrl.h"
#include "gnxforms/win_layout.h"
#include "gnxforms/window.h"

namespace qrl {
class CQuorlanDBAUtility;
}

namespace gnx {

class CMapView;

class CQuorlanDBPropertyWnd : public CWindow {
 public:
  static constexpr int32_t kGridID = 263;
  static constexpr int32_t kRows = 5;

  CQuorlanDBPropertyWnd();
  ~CQuorlanDBPropertyWnd() override;
  GNX_DECLARE_MESSAGE_MAP()

  // For the grid's id the grid's own size limits; false for other ids.
  bool GetSizeInfo(TSizeinfo& info, int32_t index) override;
  // The grid under 2-pixel margins (scaled), sized to fit.
  const TWinrect* GetLayoutMap() override;
  // Column 1 of every row emptied.
  void ClearValues();
  // The facts of the tool's selected database proxy; empty without one.
  void ShowProperties();
  CGridCtrl* GetGrid() { return &m_Grid; }

  LRESULT OnCreate(LPARAM createStruct);
  bool OnEraseBkgnd(CCanvas* canvas);
  void OnSetFocus(CWindow* previous);

 private:
  qrl::CQuorlanDBAUtility* Tool();

  CGridCtrl m_Grid;
};

class CQuorlanMapviewPropertyWnd : public CWindow {
 public:
  static constexpr int32_t kGridID = 264;
  static constexpr int32_t kRows = 5;
  // The name row's images: a name in use, a name refused.
  static constexpr int32_t kNameImage = 1, kRefusedNameImage = 2;

  CQuorlanMapviewPropertyWnd();
  ~CQuorlanMapviewPropertyWnd() override;
  GNX_DECLARE_MESSAGE_MAP()

  bool GetSizeInfo(TSizeinfo& info, int32_t index) override;
  const TWinrect* GetLayoutMap() override;
  void ClearValues();
  // The name and the four corner coordinates of the tool's selected map view; empty
  // without one.
  void ShowProperties();
  // What a finished edit of the name cell does: the cell takes the text; the map view
  // takes it as its name when it is not empty, no sibling has it and the user may
  // change maps. True when the map view was renamed.
  bool Rename(const CString& text);
  CGridCtrl* GetGrid() { return &m_Grid; }

  LRESULT OnCreate(LPARAM createStruct);
  bool OnEraseBkgnd(CCanvas* canvas);
  void OnSetFocus(CWindow* previous);
  // The grid's end of an edit: only the name cell (0, 1) is a name.
  void OnEndEdit(NMHDR* header, LRESULT* result);

 private:
  qrl::CQuorlanDBAUtility* Tool();
  // Another map view beside view has exactly this name.
  bool SiblingHasName(CMapView* view, const CString& name);

  CGridCtrl m_Grid;
};

}  // namespace gnx

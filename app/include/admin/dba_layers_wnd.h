// CQuorlanLayersWnd: the "Layers" page of the administration tool. A tree grid lists
// the layer views of the selected map view by their aliases (a view without one by its
// layer's name), each layer view's sublayers as its child rows in array order, nested
// as deep as they go. Below it a
// label "Attributes:" and a two-column grid that stays empty.
//
// Each data row carries a row parameter: the array that holds the row's layer view (a
// counted pointer) and the view's index in it. Row parameters live exactly as long as
// their rows.
//
// Command 288 deletes the layer views of the selected rows from their arrays after a
// question, in the transaction "qrl" (the connected user needs the right to
// administer; a refusal changes nothing), commits, refills the list and brings back
// the rows that were expanded, the selection of the views that remain and the first
// visible row. Within one array the views go from the highest index down, whatever
// order the grid hands the selected rows in, so every index still names its view.
//
// The page belongs to the tool's window and takes the tool as its owner; the tool fills
// it through ShowLayers and hands it its commands while it is the active tab. Main
// thread only.
#pragma once

#include <cstdint>

#include "gnx/array.h"
#include "gnx/ptr.h"
#include "gnx/vector.h"
#include "gnxforms/grid_ctrl.h"
#include "gnxforms/label.h"
#include "gnxforms/win_layout.h"
#include "gnxforms/window.h"
#include "gnxgeo/layer_view.h"
#include "shell/program_ids.h"

namespace qrl {
class CQuorlanDBAUtility;
}

namespace gnx {

class CQuorlanLayersWnd : public CWindow {
 public:
  static constexpr int32_t kLayerGridID = 265, kAttrLabelID = 266, kAttrGridID = 267;
  static constexpr uint32_t kDeleteCommand = qrl::kCmdDeleteMarked;

  // The parameter of one data row.
  struct TLayerRow {
    CPtr<CArray<CLayerView>> m_Layers;
    uint32_t m_Index;
  };

  CQuorlanLayersWnd();
  // The row parameters go first.
  ~CQuorlanLayersWnd() override;
  GNX_DECLARE_MESSAGE_MAP()

  // For the layer grid: the desired height (the record's fourth field) two thirds of
  // the screen width; true. Other ids: the window's answer.
  bool GetSizeInfo(TSizeinfo& info, int32_t index) override;
  // The layer grid sized to fit, the label, the attribute grid taking the rest.
  const TWinrect* GetLayoutMap() override;

  // The rows of the tool's selected map view's layer views; the header row alone
  // without one.
  void ShowLayers();
  // Rows for the views of layers (and their sublayers), children of parent (-1: top
  // level).
  void AddLayerRows(CArray<CLayerView>* layers, int32_t parent);
  // Frees every row parameter and leaves the header row alone.
  void RemoveLayerRows();
  bool HasSelection();
  bool HasSingleSelection();
  // 288: deletes the marked layer views (asking first); true. Other commands: false.
  bool OnCommand(uint32_t id);
  // Deletes the layer views of the rows and commits; false when nothing was deleted
  // (a refusal, a failure).
  bool DeleteLayers(const CVector<int32_t>& rows);
  // Remembers the views of the expanded rows and of the rows given, the first visible
  // cell and the focus cell.
  void SaveViewState(const CVector<int32_t>& rows);
  // Expands and selects the rows of the remembered views, scrolls back to the first
  // visible row and shows the focus cell.
  void RestoreViewState();
  // The layer view of a data row; null for the header and for a row without one.
  CLayerView* GetRowLayer(int32_t row);

  CGridCtrl* GetLayerGrid() { return &m_LayerGrid; }
  CGridCtrl* GetAttrGrid() { return &m_AttrGrid; }
  CTextLabel* GetAttrLabel() { return &m_AttrLabel; }

  LRESULT OnCreate(LPARAM createStruct);
  bool OnEraseBkgnd(CCanvas* canvas);

 private:
  qrl::CQuorlanDBAUtility* Tool();
  TLayerRow* RowParam(int32_t row);
  static bool Holds(const CVector<CPtr<CLayerView>>& views, const CLayerView* view);

  CGridCtrl m_LayerGrid;
  CTextLabel m_AttrLabel;
  CGridCtrl m_AttrGrid;
  CCellID m_TopLeftCell;
  CCellID m_FocusCell;
  // Counted, so a view deleted meanwhile keeps its address and no new object is
  // taken for it.
  CVector<CPtr<CLayerView>> m_ExpandedLayers;
  CVector<CPtr<CLayerView>> m_SelectedLayers;
};

}  // namespace gnx

// The map legend: for the map on screen, the layers that have an object in view and
// draw at the current scale, grouped under areas, lines, points and inscriptions, each
// with a sample of its style (column 0) and its name (column 1).
//
// The legend is built once, when its window is made, from the map shown then; the tool's
// deactivation empties it.
#pragma once

#include <cstdint>

#include "gnx/ptr.h"
#include "gnx/ptr_array.h"
#include "gnx/string.h"
#include "gnxforms/grid_ctrl.h"
#include "gnxforms/msg_map.h"
#include "gnxgeo/layer_view.h"
#include "gnxgeo/map_view.h"
#include "gnxgraphics/canvas.h"
#include "shell/program_ids.h"
#include "shell/quorlan_utility.h"

namespace gnx {

class CQuorlanMapLegendUtilityWnd : public CGridCtrl {
 public:
  static constexpr int kGroups = 4;
  // Drawing-kind bits of a layer's styles, one per group.
  static constexpr uint32_t kGroupKinds[kGroups] = {0x400, 0x800, 0x1000, 0x10000};
  static constexpr uint32_t kFirstHeadingText = qrl::kStrAreas;
  static constexpr int32_t kHeadingExtra = 5;
  static constexpr int32_t kWidestSampleLine = 4;
  static constexpr int32_t kSelectIntersecting = static_cast<int32_t>(0xA0000012);
  static constexpr char16_t kFallbackSample[] = u"ABCabc";

  CQuorlanMapLegendUtilityWnd();
  ~CQuorlanMapLegendUtilityWnd() override;
  GNX_DECLARE_MESSAGE_MAP()

  LRESULT OnCreate(LPARAM createStruct);
  void OnGetCellText(NMHDR* header, LRESULT* result);
  void OnDrawCell(NMHDR* header, LRESULT* result);
  void OnPrepareCell(NMHDR* header, LRESULT* result);

  // Empties the legend: the headings' extra height undone, no rows, no groups.
  void Reset();
  // Lists the layer view in each group its styles draw at the map's scale, when it has
  // an object on screen.
  void AddLayer(CLayerView* view);
  // An object of the view's layer on screen; null when none.
  CAnyObject* FindSampleObject(CLayerView* view);
  void BuildRows();
  // The layer view of a row that is not a heading, and its group; null past the groups
  // and for a heading.
  CLayerView* RowToLayer(int32_t row, int32_t& kind);
  // The text an inscription layer's sample shows, measured on the canvas it is drawn
  // on (the window's own without one) against room (column 0's width when negative).
  void SampleText(CLayerView* view, CString& text, CCanvas* drawing = nullptr, int32_t room = -1);

  CCanvas m_HeaderCanvas;
  CPtrArray<CLayerView> m_Groups[kGroups];
  CPtrArray<CAnyObject> m_Samples;
  int32_t m_HeaderRows[kGroups] = {-1, -1, -1, -1};
  CString m_Text;
  CPtr<CMapView> m_MapView;
  CPtr<CCanvas> m_Canvas;

 private:
  int64_t Ask(const char16_t* name);
  int32_t HeadingGroup(int32_t row) const;
};

}  // namespace gnx

namespace qrl {

class CQuorlanMapLegendUtility : public CQuorlanUtility {
 public:
  static constexpr uint32_t kNameText = qrl::kStrMapLegendTitle;
  static constexpr int32_t kShowMap = qrl::kCmdShowOnMap;

  CQuorlanMapLegendUtility();
  ~CQuorlanMapLegendUtility() override;

  bool GetName(gnx::CString& name) override;
  gnx::CAnyObject* GetWindow() override { return &m_Window; }
  bool GetToolBars(gnx::CAnyArray* bars) override;
  bool GetMenuCommands(gnx::CArray<gnx::CAnyCommand>* commands) override;
  bool IsActive() override { return m_Window.IsValidWindow(); }
  bool IsFullScreen() override { return false; }
  bool OnUpdateCommand(CQuorlanCommand* command) override;
  gnx::CString GetHelpFile() override { return gnx::CString(u"help\\quor290.htm"); }
  void CreateCommands() override;

  gnx::CQuorlanMapLegendUtilityWnd* GetLegendWnd() { return &m_Window; }

 protected:
  bool DoActivate() override { return true; }
  bool DoDeactivate() override;

 private:
  gnx::CQuorlanMapLegendUtilityWnd m_Window;
};

}  // namespace qrl

// The navigation settings tool: three tab pages that edit the navigation values the GPS
// utility keeps (view range by speed and the 2D or 3D guidance map; announcement
// distances and deviation tolerance; the recalculation distance). Every change goes to
// the GPS utility at once and is saved with its state; the tool itself keeps only which
// page was open. The GPS utility runs it for its command 1024 and owns it.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "gnx/buffer.h"
#include "gnx/ptr.h"
#include "gnx/string.h"
#include "gnxforms/button.h"
#include "gnxforms/dialog.h"
#include "gnxforms/grid_ctrl.h"
#include "gnxforms/msg_map.h"
#include "gnxforms/tab_window.h"
#include "gnxforms/win_layout.h"
#include "gnxforms/window.h"
#include "gnxgraphics/brush.h"
#include "shell/quorlan_utility.h"

namespace qrl {
class CGpsUtility;
}

namespace gnx {

// Page 0: the speed limits and view ranges in a grid, the 2D and 3D radio buttons.
class CNavigationScaleWnd : public CWindow {
 public:
  static constexpr int32_t kGridId = 257, k2DId = 258, k3DId = 259;

  CNavigationScaleWnd();
  ~CNavigationScaleWnd() override;
  GNX_DECLARE_MESSAGE_MAP()

  bool GetSizeInfo(TSizeinfo& info, int32_t id) override;
  const TWinrect* GetLayoutMap() override;

  LRESULT OnCreate(LPARAM createStruct);
  bool OnEraseBkgnd(CCanvas* canvas);
  void OnEndEdit(NMHDR* header, LRESULT* result);
  void On2D();
  void On3D();
  // The controls' colour question: the page's background for the ids the page colours.
  LRESULT OnControlColor(WPARAM dc, LPARAM control);

  // An edit of cell (row, column) as the grid's in-place editor ends it.
  void EndEdit(int32_t row, int32_t column, const char16_t* text);
  void SetGpsUtility(qrl::CGpsUtility* gps) { m_GpsUtility = gps; }
  CGridCtrl& GetGrid() { return m_Grid; }
  CRadioButton& Get2DButton() { return m_2D; }
  CRadioButton& Get3DButton() { return m_3D; }

 private:
  void ShowValue(int32_t row, int32_t column);
  void Store();
  void RefreshChecks();

  CPtr<qrl::CGpsUtility> m_GpsUtility;
  CString m_Text;
  CBuffer<int32_t> m_SpeedLimits;
  CBuffer<int32_t> m_ViewRanges;
  CGridCtrl m_Grid;
  CRadioButton m_2D;
  CRadioButton m_3D;
};

// Page 1 (dialog 358): the announcement distances and the deviation tolerance.
class CNavigationMessageWnd : public CDialog {
 public:
  static constexpr int32_t kTemplate = 358;
  // The distances the check boxes announce at, in slot order (an unchecked box keeps
  // 0), and the deviation tolerances the radio buttons offer, in metres.
  static constexpr int32_t kAnnouncementMetres[6] = {40, 100, 150, 300, 500, 1000};
  static constexpr int32_t kDeviationMetres[4] = {10, 20, 30, 50};

  CNavigationMessageWnd();
  ~CNavigationMessageWnd() override;
  GNX_DECLARE_MESSAGE_MAP()

  bool OnInitDialog() override;
  void OnAnnouncement(uint32_t id);
  void OnDeviation(uint32_t id);
  // The controls' colour question: the page's background for the ids the page colours.
  LRESULT OnControlColor(WPARAM dc, LPARAM control);
  void OnSize(WPARAM type, uint32_t cx, uint32_t cy);
  void SetGpsUtility(qrl::CGpsUtility* gps) { m_GpsUtility = gps; }

 private:
  void RefreshDeviation();

  CPtr<qrl::CGpsUtility> m_GpsUtility;
};

// Page 2 (dialog 819): the distance from the route at which a new route is made.
class CNavigationRecalcRouteWnd : public CDialog {
 public:
  static constexpr int32_t kTemplate = 819;
  // The recalculation distances the radio buttons offer, in metres.
  static constexpr int32_t kRecalcMetres[9] = {0, 50, 100, 150, 200, 250, 300, 350, 400};

  CNavigationRecalcRouteWnd();
  ~CNavigationRecalcRouteWnd() override;
  GNX_DECLARE_MESSAGE_MAP()

  bool OnInitDialog() override;
  void OnRecalc(uint32_t id);
  // The controls' colour question: the page's background for the ids the page colours.
  LRESULT OnControlColor(WPARAM dc, LPARAM control);
  void OnSize(WPARAM type, uint32_t cx, uint32_t cy);
  void SetGpsUtility(qrl::CGpsUtility* gps) { m_GpsUtility = gps; }

 private:
  void RefreshChecks();

  CPtr<qrl::CGpsUtility> m_GpsUtility;
};

class CQuorlanNavigationSettingUtilityWnd : public CWindow {
 public:
  static constexpr int32_t kTabsId = 260;
  static constexpr int32_t kPages = 3;

  CQuorlanNavigationSettingUtilityWnd();
  ~CQuorlanNavigationSettingUtilityWnd() override;
  GNX_DECLARE_MESSAGE_MAP()

  bool PreCreateWindow(CREATESTRUCTW& record) override;
  // The selected page index, 4 bytes.
  bool SaveState(CStream* stream) override;
  bool LoadState(CStream* stream) override;
  void DestroyWindow() override;

  LRESULT OnCreate(LPARAM createStruct);
  void OnSize(WPARAM type, uint32_t cx, uint32_t cy);
  void OnPageChange(NMHDR* header, LRESULT* result);

  int32_t GetPage() const { return m_Page; }
  CNavigationScaleWnd& GetScalePage() { return m_ScalePage; }
  CNavigationMessageWnd& GetMessagePage() { return m_MessagePage; }
  CNavigationRecalcRouteWnd& GetRecalcPage() { return m_RecalcPage; }
  CTabWindow& GetTabs() { return m_Tabs; }

 private:
  int32_t m_Page = 0;
  CNavigationScaleWnd m_ScalePage;
  CNavigationMessageWnd m_MessagePage;
  CNavigationRecalcRouteWnd m_RecalcPage;
  CTabWindow m_Tabs;
};

}  // namespace gnx

namespace qrl {

class CQuorlanNavigationSettingUtility : public CQuorlanUtility {
 public:
  static constexpr uint32_t kPageColour = 0xD6BEB5;

  CQuorlanNavigationSettingUtility();
  ~CQuorlanNavigationSettingUtility() override;

  bool DoMessage(gnx::CMessage* message) override;
  void SaveState(gnx::CStream* stream) override;
  void LoadState(gnx::CStream* stream) override;
  bool GetName(gnx::CString& name) override;
  gnx::CAnyObject* GetWindow() override { return &m_Window; }
  bool GetToolBars(gnx::CAnyArray* bars) override;
  bool GetMenuCommands(gnx::CArray<gnx::CAnyCommand>* commands) override;
  bool IsActive() override { return m_Window.IsValidWindow(); }
  bool DoActivate() override;
  bool IsFullScreen() override { return false; }
  bool GetSettingName(gnx::CString& name) override;
  void CreateCommands() override;

  gnx::CQuorlanNavigationSettingUtilityWnd& GetToolWindow() { return m_Window; }
  // The background of the pages' buttons and labels.
  gnx::CBrush& GetBrush() { return m_Brush; }

 private:
  gnx::CQuorlanNavigationSettingUtilityWnd m_Window;
  gnx::CBrush m_Brush;
};

}  // namespace qrl
